/*
 * Draws one of two icons by the toggle state and reports hover under its tooltip key. Hover events
 * aren't passed to the base button, and the painting ignores its hover and press flags.
 */
#include "widgets/TooltipsToggleButton.h"

TooltipsToggleButton::TooltipsToggleButton() : juce::ToggleButton (juce::String())
{
    setClickingTogglesState (true);
}

TooltipsToggleButton::~TooltipsToggleButton() = default;

void TooltipsToggleButton::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, tooltipKey);
}

void TooltipsToggleButton::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
}

void TooltipsToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    Widgets::drawCentredQuarterImage (g, getToggleState() ? onIcon : offIcon, iconScale, getWidth(), getHeight());
}
