#pragma once

#include "widgets/WidgetConventions.h"

// A click and hover area over one picture of the mode chooser; it paints nothing.
class InvisibleModeButton : public juce::TextButton
{
public:
    InvisibleModeButton();
    ~InvisibleModeButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    HoverCallback onHover;
    juce::String tooltipKey;

private:
    void report (bool entered) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InvisibleModeButton)
};
