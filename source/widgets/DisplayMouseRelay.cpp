/*
 * Decides where a display takes the mouse and forwards presses and releases in the target's own
 * coordinates, ignoring a null target.
 */
#include "widgets/DisplayMouseRelay.h"

namespace DisplayMouseRelay
{
bool isLive (juce::Component& display, float hitLimitY, int x, int y)
{
    // A negative limit switches this check off; with a limit of 40, y = 39 can hit and y = 40
    // cannot.
    if (hitLimitY >= 0.0f && (float) y >= hitLimitY)
        return false;
    // The qualified call skips an override of hitTest, so such an override can call isLive without
    // recursing.
    return display.juce::Component::hitTest (x, y);
}

void press (juce::Component* target, const juce::MouseEvent& event)
{
    if (target != nullptr)
        target->mouseDown (event.getEventRelativeTo (target));
}

void release (juce::Component* target, const juce::MouseEvent& event)
{
    if (target != nullptr)
        target->mouseUp (event.getEventRelativeTo (target));
}
} // namespace DisplayMouseRelay
