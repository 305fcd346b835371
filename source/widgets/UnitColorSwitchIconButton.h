#pragma once

#include "widgets/WidgetConventions.h"

// The preset-menu icon (its name notwithstanding): one picture; clicking never toggles it.
// The whole bounds take clicks; hover is reported, also with an empty key.
class UnitColorSwitchIconButton : public juce::Button
{
public:
    UnitColorSwitchIconButton();
    ~UnitColorSwitchIconButton() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    HoverCallback onHover;
    juce::String tooltipKey;
    juce::Image icon;
    float iconScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitColorSwitchIconButton)
};
