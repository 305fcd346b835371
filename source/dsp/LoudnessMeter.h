#pragma once

#include <juce_dsp/juce_dsp.h>

// A loudness meter on its own "Loudness Meter Thread". Readers take the
// atomics; -300 LUFS means no value yet.
class LoudnessMeter : public juce::Thread
{
public:
    LoudnessMeter();
    ~LoudnessMeter() override;

    void prepare (double sampleRate, int numChannels, int maxBlockSize);
    void copyToBuffer (const juce::dsp::AudioBlock<const float>& block);

    std::atomic<float> shortTermLoudness { -300.0f };
    std::atomic<float> integratedLoudness { -300.0f };
    std::atomic<bool> resetRequested { false };

    static constexpr int pollIntervalMs = 30;
    static constexpr int destructionWaitMs = 4000;

private:
    void run() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};
