/*
 * Gathers the parts of a juce::MouseEvent through chained setters and assembles them in build().
 * The defaults describe a single click without modifiers or dragging, at the time the builder was
 * made. Setters may come in any order, and build() changes nothing, so one builder can produce
 * several events. The target is held by reference and must outlive the builder.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A mouse event for calling a component's handlers directly, on the desktop's main mouse source.
// Positions are in the target's own coordinates; the press position defaults to the position.
//
//   target.mouseUp (MouseEventBuilder (target).at (5, 7).withModifiers (juce::ModifierKeys::ctrlModifier)
//                        .dragged (true).build());
class MouseEventBuilder
{
public:
    explicit MouseEventBuilder (juce::Component& targetComponent) : target (targetComponent) {}

    // The press position follows until pressedAt() has fixed it: at (5, 7) alone presses at (5,
    // 7), but after pressedAt (1, 1) the press stays at (1, 1).
    MouseEventBuilder& at (float x, float y)
    {
        position = { x, y };
        if (! pressPositionSet)
            pressPosition = position;
        return *this;
    }
    MouseEventBuilder& pressedAt (float x, float y)
    {
        pressPosition = { x, y };
        pressPositionSet = true;
        return *this;
    }
    MouseEventBuilder& withModifiers (juce::ModifierKeys newModifiers)
    {
        modifiers = newModifiers;
        return *this;
    }
    MouseEventBuilder& clicks (int numberOfClicks)
    {
        clickCount = numberOfClicks;
        return *this;
    }
    // Moves only the event's own time. The press time keeps its value, so the gap between the two
    // is how long the button was held.
    MouseEventBuilder& atTime (juce::Time time)
    {
        eventTime = time;
        return *this;
    }
    MouseEventBuilder& pressedAtTime (juce::Time time)
    {
        pressTime = time;
        return *this;
    }
    // Not worked out from the positions: moving at() away from pressedAt() does not set it.
    MouseEventBuilder& dragged (bool wasDragged)
    {
        mouseWasDragged = wasDragged;
        return *this;
    }

    juce::MouseEvent build() const
    {
        // The target serves as both the event component and the original component, so the
        // positions need no conversion.
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 modifiers,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &target,
                 &target,
                 eventTime,
                 pressPosition,
                 pressTime,
                 clickCount,
                 mouseWasDragged };
    }

private:
    juce::Component& target;
    juce::Point<float> position, pressPosition;
    bool pressPositionSet = false;
    juce::ModifierKeys modifiers;
    int clickCount = 1;
    juce::Time eventTime { juce::Time::getCurrentTime() };
    // Must stay declared after eventTime, because members are initialised in declaration order and
    // this one copies it.
    juce::Time pressTime { eventTime };
    bool mouseWasDragged = false;
};
