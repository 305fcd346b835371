#include "support/TestWindow.h"

TestWindow::TestWindow (juce::Component& contentToShow, juce::Rectangle<int> contentBounds, int width, int height)
    : content (contentToShow), clock (juce::Time::currentTimeMillis())
{
    host.setOpaque (true);
    host.setBounds (40, 40, width, height);
    host.addAndMakeVisible (content);
    content.setBounds (contentBounds);
    // A window the window manager leaves alone: the framework dismisses any pop-up menu when the
    // frame around its window moves or is restacked, as when a person drags the title bar, and a
    // loaded machine's window manager may place and raise a frame late, after a menu has opened.
    host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    host.setVisible (true);
    host.toFront (true);

    // Showing, focused, and the process the active application: until then the framework dismisses
    // any pop-up menu at once, as if the user had switched away.
    const auto ready = [this]
    {
        return host.isShowing() && juce::Process::isForegroundProcess() && peer().isFocused();
    };
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    for (int tries = 1; ! ready() && juce::Time::getMillisecondCounter() < deadline; ++tries)
    {
        dispatchMessages (10);
        if (tries % 25 == 0)
            host.toFront (true);
    }
    dispatchMessages (50);
}

TestWindow::~TestWindow()
{
    host.removeChildComponent (&content);
    host.removeFromDesktop();
}

juce::ComponentPeer& TestWindow::peer()
{
    auto* windowPeer = host.getPeer();
    jassert (windowPeer != nullptr);
    return *windowPeer;
}

void TestWindow::send (juce::Point<float> position, juce::ModifierKeys modifiers, juce::int64 time)
{
    // The framework asks the display where the pointer is (hover and containment during drags),
    // so the real pointer goes where the event says.
    juce::Desktop::setMousePosition (host.localPointToGlobal (position.roundToInt()));
    juce::ModifierKeys::currentModifiers = modifiers;
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             time);
}

void TestWindow::move (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    send (position, modifiers.withoutMouseButtons(), clock += 10);
}

void TestWindow::press (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    clock += 1000;
    send (position, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), clock);
}

void TestWindow::drag (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    send (position, modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), clock += 10);
}

void TestWindow::release (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    // As from a real display: the motion to the release point comes before the release,
    // which the framework handles at the last position it saw.
    drag (position, modifiers);
    send (position, modifiers.withoutMouseButtons(), clock += 10);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

void TestWindow::click (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    move (position, modifiers);
    press (position, modifiers);
    release (position, modifiers);
}

bool TestWindow::focus (juce::Component& component)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! component.hasKeyboardFocus (false) && juce::Time::getMillisecondCounter() < deadline)
    {
        host.toFront (true);
        component.grabKeyboardFocus();
        dispatchMessages (20);
    }
    return component.hasKeyboardFocus (false);
}

bool TestWindow::pressKey (const juce::KeyPress& key)
{
    return peer().handleKeyPress (key);
}

void TestWindow::dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool TestWindow::dispatchUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        dispatchMessages (10);
    }
    return true;
}
