#pragma once

#include <juce_events/juce_events.h>

#include "assistant/AssistantParameterState.h"
#include "dsp/LoudnessMeter.h"

class VorlaneAudioProcessor;

// The "Suggest A Start" engine. It owns the mid and side loudness meters and a
// worker thread for the web request; nothing runs until a measurement starts.
class AssistantOstrel : private juce::Timer
{
public:
    explicit AssistantOstrel (VorlaneAudioProcessor& ownerProcessor);
    ~AssistantOstrel() override;

    bool isWorkerRunning() const { return worker.isThreadRunning(); }

    // Snaps value to the named parameter's range and step before it becomes a working value.
    void setWorkingParameter (const char* name, float value);

    VorlaneAudioProcessor& owner;
    LoudnessMeter midMeter;
    LoudnessMeter sideMeter;
    std::atomic<float> midLoudness { -300.0f };
    std::atomic<float> sideLoudness { -300.0f };
    AssistantParameterState workingParameters;

    static constexpr int workerStopWaitMs = 10000;

private:
    class Worker : public juce::Thread
    {
    public:
        Worker() : juce::Thread ("Assistant Thread") {}
        void run() override;
    };

    void timerCallback() override;

    // Callbacks queued on the message thread check this before touching the engine.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    Worker worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistantOstrel)
};
