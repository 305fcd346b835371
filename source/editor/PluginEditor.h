#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VorlaneAudioProcessor;

class VorlaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorlaneAudioProcessorEditor (VorlaneAudioProcessor& processor);

    static constexpr int designWidth = 810;
    static constexpr int designHeight = 670;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneAudioProcessorEditor)
};
