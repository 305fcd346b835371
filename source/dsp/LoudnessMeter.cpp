#include "LoudnessMeter.h"

#include "services/ThreadStopping.h"

LoudnessMeter::LoudnessMeter() : juce::Thread ("Loudness Meter Thread") {}

LoudnessMeter::~LoudnessMeter()
{
    finishThread (*this, destructionWaitMs);
}

void LoudnessMeter::prepare (double, int, int) {}

void LoudnessMeter::copyToBuffer (const juce::dsp::AudioBlock<const float>&) {}

void LoudnessMeter::run()
{
    while (! threadShouldExit())
        wait (pollIntervalMs);
}
