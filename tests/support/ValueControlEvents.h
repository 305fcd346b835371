#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MouseEventBuilder.h"

// Presses, drags and releases of the value controls (knob, fader, footer field) on a clock of the
// test's own, so double-clicks are made or avoided by event time; and text entries closed by key.
class ValueControlEvents
{
public:
    explicit ValueControlEvents (juce::Component& targetComponent) : target (targetComponent) {}

    void wait (int milliseconds) { clock = clock + juce::RelativeTime::milliseconds (milliseconds); }

    juce::MouseEvent press (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        wait (10);
        pressPosition = position;
        pressTime = clock;
        return event (position, extra.withFlags (juce::ModifierKeys::leftButtonModifier), false);
    }
    juce::MouseEvent dragTo (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        wait (10);
        return event (position, extra.withFlags (juce::ModifierKeys::leftButtonModifier), true);
    }
    juce::MouseEvent release (juce::Point<float> position, bool dragged, juce::ModifierKeys extra = {})
    {
        wait (10);
        return event (position, extra, dragged);
    }
    juce::MouseEvent moveWithoutButton (juce::Point<float> position)
    {
        wait (10);
        return event (position, {}, true);
    }

    // The time at which the next event would come, for wheel events that must differ in time.
    juce::Time now() const { return clock; }

    // Replaces the open editor's text and closes it with the key, through the message loop.
    static void typeAndClose (juce::Label& label, const juce::String& text, const juce::KeyPress& key);
    static void closeWith (juce::Label& label, const juce::KeyPress& key);
    static void dispatch (int milliseconds = 20);

private:
    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, bool dragged) const
    {
        return MouseEventBuilder (target)
            .at (position.x, position.y)
            .pressedAt (pressPosition.x, pressPosition.y)
            .withModifiers (mods)
            .atTime (clock)
            .pressedAtTime (pressTime)
            .dragged (dragged)
            .build();
    }

    juce::Component& target;
    juce::Time clock { juce::Time::getCurrentTime() };
    juce::Time pressTime { clock };
    juce::Point<float> pressPosition;
};
