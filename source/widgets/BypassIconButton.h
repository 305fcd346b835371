#pragma once

#include "widgets/ToggleButton.h"

// The plug-in bypass icon: the on picture while toggled on, else the off one; clicking toggles.
class BypassIconButton : public Widgets::ToggleButton
{
public:
    BypassIconButton();
    ~BypassIconButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Image offIcon;
    juce::Image onIcon;
    float iconScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassIconButton)
};
