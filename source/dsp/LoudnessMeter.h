#pragma once

#include <juce_core/juce_core.h>

// A loudness meter on its own "Loudness Meter Thread". Readers take the
// atomics; -300 LUFS means no value yet.
class LoudnessMeter : public juce::Thread
{
public:
    LoudnessMeter();
    ~LoudnessMeter() override;

    void prepare (double sampleRate, int numChannels, int maxBlockSize);

    std::atomic<float> shortTermLoudness { -300.0f };
    std::atomic<float> integratedLoudness { -300.0f };
    std::atomic<bool> resetRequested { false };

    static constexpr int pollIntervalMs = 30;
    static constexpr int destructionWaitMs = 4000;

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};
