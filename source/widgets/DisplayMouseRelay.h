#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What both gain-reduction displays do with the mouse: let it through from a line down, and pass
// presses and releases above it on to a neighbour, which may be gone by then.
namespace DisplayMouseRelay
{
bool isLive (juce::Component& display, float hitLimitY, int x, int y);
void press (juce::Component* target, const juce::MouseEvent& event);
void release (juce::Component* target, const juce::MouseEvent& event);
} // namespace DisplayMouseRelay
