/*
 * Shows one of two pictures by toggle state; hovering or pressing does not change what is painted.
 */
#include "widgets/BypassIconButton.h"

BypassIconButton::BypassIconButton()
{
    setButtonText ({});
    setClickingTogglesState (true);
}

BypassIconButton::~BypassIconButton() = default;

void BypassIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    Widgets::drawCentredQuarterImage (g, getToggleState() ? onIcon : offIcon, iconScale, getWidth(), getHeight());
}
