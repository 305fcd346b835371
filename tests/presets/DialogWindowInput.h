#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/WindowManagerFocus.h"

#include <functional>

// Input for a component inside a real top-level window of its own (a dialog, the preset window):
// events go in through that window's peer, as from the display. Needs WINDOW_TEST.
namespace DialogWindowInput
{
// Runs the message loop until the condition holds or the time is up; gives the condition.
inline bool waitFor (const std::function<bool()>& condition, int milliseconds = 3000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

inline void run (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A left click at the component's centre.
inline void click (juce::Component& target)
{
    auto* top = target.getTopLevelComponent();
    auto* peer = top->getPeer();
    jassert (peer != nullptr);
    const auto centre = target.getLocalBounds().getCentre();
    const auto position = top->getLocalPoint (&target, centre).toFloat();
    juce::Desktop::setMousePosition (target.localPointToGlobal (centre));
    static juce::int64 clock = juce::Time::currentTimeMillis();
    const juce::ModifierKeys none, pressed (juce::ModifierKeys::leftButtonModifier);
    const auto send = [&] (juce::ModifierKeys modifiers, juce::int64 time)
    {
        juce::ModifierKeys::currentModifiers = modifiers;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    };
    send (none, clock += 1000);
    send (pressed, clock += 10);
    send (none, clock += 10);
    juce::ModifierKeys::currentModifiers = none;
    run (30);
}

// A key press to whatever has focus in the component's window.
inline bool pressKey (juce::Component& inWindow, const juce::KeyPress& key)
{
    auto* peer = inWindow.getTopLevelComponent()->getPeer();
    jassert (peer != nullptr);
    const auto used = peer->handleKeyPress (key);
    run (30);
    return used;
}

// Replaces the field's text as a user does: a click into it, Ctrl+A, Backspace, then one key press
// per character, all through its window's peer. Gives whether the field took every key.
inline bool typeInto (juce::TextEditor& field, const juce::String& text)
{
    auto* peer = field.getTopLevelComponent()->getPeer();
    jassert (peer != nullptr);
    // A real click goes through the window manager, which focuses the window before the field sees
    // the click; this one does not, and a field takes no focus while its window has none. So wait
    // for a loaded machine's window manager to activate the window (until then it may still move
    // the focus away), and click again if it came late.
    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    do
    {
        waitFor ([peer] { return peer->isFocused() && windowManagerHasActivated (peer->getNativeHandle()); }, 1000);
        click (field);
    } while (! waitFor ([&] { return field.hasKeyboardFocus (true); }, 1000)
             && juce::Time::getMillisecondCounter() < deadline);
    bool used = peer->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    used = peer->handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey)) && used;
    for (const auto character : text)
        used = peer->handleKeyPress (juce::KeyPress ((int) character, {}, character)) && used;
    run (30);
    return used;
}
} // namespace DialogWindowInput
