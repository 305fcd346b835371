#pragma once

#include "widgets/ToggleButton.h"

// The "1:1" switch: the label as an attributed string, digits in the grotesk, the colon in
// Rethink Sans, in the toggle button's state colour below its text offset.
class OneToOneToggleButton : public Widgets::ToggleButton
{
public:
    OneToOneToggleButton();
    ~OneToOneToggleButton() override;

    // Rebuilds both fonts from the toggle button's scale (the owner stores it there first); the
    // constructor builds them at 1.0.
    void updateFonts();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Font digitFont;
    juce::Font colonFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OneToOneToggleButton)
};
