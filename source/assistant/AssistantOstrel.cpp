#include "AssistantOstrel.h"

#include "processor/PluginProcessor.h"
#include "services/ThreadStopping.h"

AssistantOstrel::AssistantOstrel (VorlaneAudioProcessor& ownerProcessor) : owner (ownerProcessor) {}

AssistantOstrel::~AssistantOstrel()
{
    alive->store (false);
    stopTimer();
    finishThread (worker, workerStopWaitMs);
    workingParameters.active = false;
}

void AssistantOstrel::setWorkingParameter (const char* name, float value)
{
    if (auto* parameter = owner.apvts.getParameter (name))
    {
        const auto snapped = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        workingParameters.set (name, snapped);
    }
    else if (juce::String (name) == AssistantParameterState::balanceMeasurementName)
    {
        workingParameters.set (name, value > 0.5f ? 1.0f : 0.0f);
    }
}

void AssistantOstrel::timerCallback() {}

void AssistantOstrel::Worker::run()
{
    while (! threadShouldExit())
        wait (300);
}
