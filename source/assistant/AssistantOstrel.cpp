#include "AssistantOstrel.h"

#include "services/ThreadStopping.h"

AssistantOstrel::AssistantOstrel (VorlaneAudioProcessor& ownerProcessor) : owner (ownerProcessor) {}

AssistantOstrel::~AssistantOstrel()
{
    alive->store (false);
    stopTimer();
    finishThread (worker, workerStopWaitMs);
}

void AssistantOstrel::timerCallback() {}

void AssistantOstrel::Worker::run()
{
    while (! threadShouldExit())
        wait (300);
}
