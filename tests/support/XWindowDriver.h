#pragma once

#include <juce_graphics/juce_graphics.h>

// Drives a real window of another process on the test's display as a person does: the pointer
// and the keyboard through `xdotool` (the XTEST extension), the picture through ffmpeg's x11grab.
// Both run as children with argument vectors, never through a shell. Positions are relative to
// the found window's top-left corner. Needs DISPLAY (see WINDOW_TEST).
//
//   XWindowDriver window;
//   ASSERT_TRUE (window.find ("Brisolt", host.processId(), 20000));
//   window.click ({ 754, 13 });
class XWindowDriver
{
public:
    // Waits for a visible window of the process whose title matches the pattern (a regular
    // expression, as xdotool takes it); with several, the largest. False when none came in time.
    bool find (const juce::String& titlePattern, int processId, int timeoutMs);
    // Adopts a visible window of the process that is none of the known ones (a pop-up menu, a
    // second window), waiting up to the time.
    bool findNew (int processId, const juce::StringArray& known, int timeoutMs);
    juce::String id() const { return windowId; }

    // The visible windows of the process, as X ids.
    static juce::StringArray visibleWindowsOf (int processId);

    // The window's area on the screen, from the X server.
    juce::Rectangle<int> bounds() const;

    bool activate();
    // Moves the window to that place on the screen, as a person drags it by its title bar.
    bool moveWindowTo (juce::Point<int> screenPosition);
    bool move (juce::Point<int> position);
    bool click (juce::Point<int> position, int button = 1);
    // Press at from, move there in steps of at most 8 px, release at to.
    bool drag (juce::Point<int> from, juce::Point<int> to);
    // Two clicks of the left button: with holdMs 0 each press is released at once (xdotool's own
    // double-click), else each is held that long.
    bool doubleClick (juce::Point<int> position, int holdMs);
    // A key as xdotool names it ("Escape", "Return", "ctrl+c").
    bool pressKey (const juce::String& keyName);
    // The text typed key by key.
    bool typeText (const juce::String& text);

    // The window's current picture from the X server, or an invalid image.
    juce::Image grab() const;
    // The same written as a PNG file.
    bool grabInto (const juce::File& png) const;

    // Runs xdotool with the arguments; its stdout, or nothing on a failure.
    static bool xdotool (const juce::StringArray& arguments, juce::String* output = nullptr);

private:
    bool moveRelative (juce::Point<int> position);

    juce::String windowId;
};

// Polls a condition every 20 ms until it holds or the time runs out (generous times: a loaded
// machine may take seconds to map a window or deliver an event). True when it held.
bool pollUntil (const std::function<bool()>& condition, int timeoutMs);
