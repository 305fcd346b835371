#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VorlaneAudioProcessor;

class VorlaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorlaneAudioProcessorEditor (VorlaneAudioProcessor& owner);
    ~VorlaneAudioProcessorEditor() override;

    static constexpr int designWidth = 810;
    static constexpr int designHeight = 670;
    static constexpr float minScale = 0.6f;
    static constexpr float maxScale = 2.0f;

    // The wanted scale, limited to 0.6..2.0 and then lowered to the largest
    // step at which the window fits the display it is mostly on.
    float getConstrainedSizeScaler (float wantedScale) const;
    // The same for a display's usable area.
    static float fitScaleToArea (float wantedScale, juce::Rectangle<int> usableArea);

    void paint (juce::Graphics& g) override;

    float scale = 1.0f;
    VorlaneAudioProcessor& audioProcessor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneAudioProcessorEditor)
};
