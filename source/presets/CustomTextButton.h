#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset browser's buttons, drawn like the dialogs' buttons.
class CustomTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~CustomTextButton() override;

    float scale = 1.0f;

    void paint (juce::Graphics&) override;
};
