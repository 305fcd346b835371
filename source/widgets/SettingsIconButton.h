#pragma once

#include "widgets/ToggleButton.h"

// The settings icon: one picture in both states, drawn at its icon scale; clicking toggles.
class SettingsIconButton : public Widgets::ToggleButton
{
public:
    SettingsIconButton();
    ~SettingsIconButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Image icon;
    float iconScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsIconButton)
};
