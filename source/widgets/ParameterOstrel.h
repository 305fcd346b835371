#pragma once

#include "widgets/CustomLabel.h"

class VorlaneAudioProcessor;

// The handle of a gain fader: owns the fader's hidden value slider, shows the name and the value
// in dB, and hosts the field a value is typed into. It takes no pointer input: the fader does.
class ParameterOstrel : public juce::Component,
                        private juce::Timer,
                        private juce::Label::Listener,
                        public juce::SettableTooltipClient
{
public:
    explicit ParameterOstrel (VorlaneAudioProcessor&);
    ~ParameterOstrel() override;

    // "0.0 dB" for 0 and |v| < 1e-10, else the value with the decimals, "+" before positives.
    static juce::String dbText (double value, int decimals);

    void paint (juce::Graphics&) override {}
    void resized() override;

    // Closes an open text field without applying it.
    void endInteraction();

    juce::Slider slider;
    CustomLabel valueLabel;
    juce::Label nameLabel;
    int nameOffsetX = 0, nameOffsetY = 0; // quarter design units
    bool isOutput = false;
    int unitOffset = 0; // quarter design units
    int decimals = 0;
    float scale = 1.0f;

private:
    void timerCallback() override {}
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    bool closingUnapplied = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterOstrel)
};
