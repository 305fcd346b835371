#pragma once

#include "widgets/WidgetConventions.h"

// The tooltips switch: the on picture while toggled on, else the off one; clicking toggles.
// Hover is reported, also with an empty key, and is all its enter and exit do.
class TooltipsToggleButton : public juce::ToggleButton
{
public:
    TooltipsToggleButton();
    ~TooltipsToggleButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    HoverCallback onHover;
    juce::String tooltipKey;
    juce::Image onIcon;
    juce::Image offIcon;
    float iconScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipsToggleButton)
};
