#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// A real desktop window (needs a display: see WINDOW_TEST) holding one component at a position.
// Mouse and key events go in through the window's peer, so the framework's own drag, click,
// hover and containment logic runs as it does for a person; the display's pointer is moved along,
// since the framework reads it for hover during drags. Positions are window coordinates.
//
//   TestWindow window (button, { 10, 10, 32, 32 });
//   window.click ({ 20, 20 }, juce::ModifierKeys::ctrlModifier);
class TestWindow
{
public:
    TestWindow (juce::Component& content, juce::Rectangle<int> contentBounds, int width = 200, int height = 120);
    ~TestWindow();

    juce::Component& window() { return host; }
    juce::ComponentPeer& peer();

    // Each press comes a second after the last event, so presses never count as double clicks;
    // the events of one gesture follow 10 ms apart.
    void move (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    void press (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    void drag (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    // Moves there with the button held (a drag only if that is 4 px or more away), then releases.
    void release (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    // Move there, press and release without moving.
    void click (juce::Point<float> position, juce::ModifierKeys modifiers = {});

    // Gives the component keyboard focus (false when the window manager would not) ...
    bool focus (juce::Component& component);
    // ... and sends a key press to the focused component through the peer.
    bool pressKey (const juce::KeyPress& key);

    // Runs the message loop, so that posted messages (asynchronous clicks, repaints) are handled.
    static void dispatchMessages (int milliseconds = 50);
    // Runs it until the condition holds, for what a loaded machine may take long to show; false
    // when it never did.
    static bool dispatchUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers, juce::int64 time);

    juce::Component host;
    juce::Component& content;
    juce::int64 clock;
};
