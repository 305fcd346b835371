/*
 * Passes hover and painting on to the shared Widgets helpers, ignoring the highlighted and pressed
 * states.
 */
#include "widgets/UnitColorSwitchIconButton.h"

UnitColorSwitchIconButton::UnitColorSwitchIconButton() : juce::Button (juce::String())
{
    setClickingTogglesState (false);
}

UnitColorSwitchIconButton::~UnitColorSwitchIconButton() = default;

void UnitColorSwitchIconButton::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, tooltipKey);
}

void UnitColorSwitchIconButton::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
}

bool UnitColorSwitchIconButton::hitTest (int x, int y)
{
    // The right and bottom edges are exclusive: at a width of 20, x = 19 hits and x = 20 misses.
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

void UnitColorSwitchIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    Widgets::drawCentredQuarterImage (g, icon, iconScale, getWidth(), getHeight());
}
