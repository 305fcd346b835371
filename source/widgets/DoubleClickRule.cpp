/*
 * Compares each press with the one remembered before it, then remembers the new press whatever the
 * outcome.
 */
#include "widgets/DoubleClickRule.h"

bool DoubleClickRule::isSecondClick (const juce::MouseEvent& press)
{
    const auto buttons = press.mods.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers;
    const auto position = press.getScreenPosition().toFloat();
    const auto elapsedMs = (press.eventTime - lastTime).inMilliseconds();

    // A negative interval, from event times running backwards, never counts as a second click.
    const auto second = hasLastPress && buttons == lastButtons && elapsedMs >= 0 && elapsedMs < timeoutMs
                        && std::abs (position.x - lastScreenPosition.x) < toleranceInPixels
                        && std::abs (position.y - lastScreenPosition.y) < toleranceInPixels;

    // Presses at 0, 100 and 200 ms on one spot give false, true, false.
    hasLastPress = ! second;
    lastTime = press.eventTime;
    lastScreenPosition = position;
    lastButtons = buttons;
    return second;
}
