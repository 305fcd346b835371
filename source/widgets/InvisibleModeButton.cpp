/*
 * Adds hover reports to a juce::TextButton whose painting is empty: enter and exit run the base
 * handler first, so the button's own state keeps updating, then pass the tooltip key on through
 * one helper.
 */
#include "widgets/InvisibleModeButton.h"

InvisibleModeButton::InvisibleModeButton() : juce::TextButton (juce::String())
{
}

InvisibleModeButton::~InvisibleModeButton() = default;

void InvisibleModeButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::TextButton::mouseEnter (event);
    report (true);
}

void InvisibleModeButton::mouseExit (const juce::MouseEvent& event)
{
    juce::TextButton::mouseExit (event);
    report (false);
}

void InvisibleModeButton::paintButton (juce::Graphics&, bool, bool)
{
}

// The arrows carry no key and report nothing.
void InvisibleModeButton::report (bool entered) const
{
    if (tooltipKey.isNotEmpty())
        Widgets::reportHover (onHover, entered, tooltipKey);
}
