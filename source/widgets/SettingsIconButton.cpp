/*
 * Replaces the base class's text drawing with an icon, while hover reports still come from the
 * base class.
 */
#include "widgets/SettingsIconButton.h"

SettingsIconButton::SettingsIconButton()
{
    setButtonText ({});
    setClickingTogglesState (true);
}

SettingsIconButton::~SettingsIconButton() = default;

void SettingsIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    Widgets::drawCentredQuarterImage (g, icon, iconScale, getWidth(), getHeight());
}
