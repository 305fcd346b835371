#include "LoudnessMeter.h"

#include <cmath>
#include <new>

#include "services/ThreadStopping.h"

namespace
{
constexpr float noValue = -300.0f;
constexpr float lowestPublished = -100.0f;
// Room for a few blocks on top of ringSeconds, whatever the block size.
constexpr int ringBlocks = 4;

float publishable (float loudness)
{
    return loudness < lowestPublished ? noValue : loudness;
}

void replaceNaNsByZero (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::isnan (samples[i]))
                samples[i] = 0.0f;
    }
}
} // namespace

LoudnessMeter::LoudnessMeter() : juce::Thread ("Loudness Meter Thread")
{
    meter.prepareToPlay (44100.0, 2, 512, 20);
}

LoudnessMeter::~LoudnessMeter()
{
    finishThread (*this, destructionWaitMs);
}

void LoudnessMeter::prepare (double newSampleRate, int newNumChannels, int newBlockSize, int newExpectedRequestRate)
{
    const juce::ScopedLock lock (settingsLock);
    sampleRate = newSampleRate;
    numChannels = newNumChannels;
    blockSize = newBlockSize;
    expectedRequestRate = newExpectedRequestRate;

    if (newNumChannels != readBuffer.getNumChannels())
        readBuffer.setSize (newNumChannels, newBlockSize);

    const int largestWrite = std::max (newBlockSize, readBuffer.getNumSamples());
    ring.setSize (newNumChannels, (int) std::ceil (newSampleRate * ringSeconds) + ringBlocks * largestWrite);
    resetRequested = true;
}

void LoudnessMeter::copyToBuffer (const juce::dsp::AudioBlock<const float>& block)
{
    ring.push (block);
}

void LoudnessMeter::run()
{
    while (! threadShouldExit())
    {
        measureReadyAudio();
        wait (pollIntervalMs);
    }
}

void LoudnessMeter::measureReadyAudio()
{
    const juce::ScopedLock lock (settingsLock);
    try
    {
        if (resetRequested.exchange (false))
        {
            meter.reset();
            meter.prepareToPlay (sampleRate, numChannels, blockSize, expectedRequestRate);
        }

        const int chunk = readBuffer.getNumSamples();
        if (chunk <= 0 || readBuffer.getNumChannels() <= 0)
            return;

        // Every ready chunk, so the thread keeps up with any rate and block size.
        while (ring.getNumReady() >= chunk)
        {
            ring.pop (readBuffer);
            replaceNaNsByZero (readBuffer);
            meter.processBlock (readBuffer);
            publish (meter.getShortTermLoudness(), meter.getIntegratedLoudness());
        }
    }
    catch (const std::bad_alloc&)
    {
        publish (noValue, noValue);
    }
}

void LoudnessMeter::publish (float shortTerm, float integrated)
{
    shortTermLoudness = publishable (shortTerm);
    integratedLoudness = publishable (integrated);
}
