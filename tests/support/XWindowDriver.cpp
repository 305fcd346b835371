/*
 * Drives an X window from outside its process by running xdotool for input and queries and ffmpeg
 * for screenshots, each as a child process whose exit code decides success. A search stores the id
 * it chose in windowId, and the geometry, pointer, activation and screenshot calls work on that
 * id, so a search has to succeed first. Pointer positions are relative to that window, while
 * moveWindowTo takes screen coordinates. Key presses and text name no window and go to whatever
 * has the keyboard focus.
 */
#include "support/XWindowDriver.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
constexpr int programTimeoutMs = 30000;

bool run (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess child;
    if (! child.start (arguments, juce::ChildProcess::wantStdOut))
        return false;
    // Reads until the output ends before waiting for the exit, so a program that writes a lot
    // can't stall on a full pipe. The timeout counts only from then on.
    const auto text = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (programTimeoutMs))
    {
        child.kill();
        return false;
    }
    if (output != nullptr)
        *output = text;
    return child.getExitCode() == 0;
}

juce::String display()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr ? juce::String (name) : juce::String();
}
} // namespace

bool pollUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

bool XWindowDriver::xdotool (const juce::StringArray& arguments, juce::String* output)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    return run (command, output);
}

bool XWindowDriver::find (const juce::String& titlePattern, int processId, int timeoutMs)
{
    windowId.clear();
    return pollUntil (
        [&]
        {
            juce::String found;
            xdotool ({ "search", "--onlyvisible", "--name", titlePattern }, &found);
            // Several windows can match the title and process, so the largest wins: of 10 x 10 and
            // 200 x 100, areas 100 and 20000, the second is kept.
            int largest = 0;
            juce::String best;
            for (const auto& candidate : juce::StringArray::fromLines (found.trim()))
            {
                juce::String pid;
                if (candidate.isEmpty() || ! xdotool ({ "getwindowpid", candidate }, &pid)
                    || pid.trim().getIntValue() != processId)
                    continue;
                // bounds() measures the window in windowId, so each candidate is stored there for
                // the moment; the line after the loop puts the best one in its place, or an empty
                // id when none had an area.
                windowId = candidate;
                const auto size = bounds();
                const auto area = size.getWidth() * size.getHeight();
                if (area > largest)
                {
                    largest = area;
                    best = candidate;
                }
            }
            windowId = best;
            return largest > 0;
        },
        timeoutMs);
}

juce::StringArray XWindowDriver::visibleWindowsOf (int processId)
{
    juce::String found;
    xdotool ({ "search", "--onlyvisible", "--pid", juce::String (processId) }, &found);
    auto ids = juce::StringArray::fromLines (found.trim());
    ids.removeEmptyStrings();
    return ids;
}

bool XWindowDriver::findNew (int processId, const juce::StringArray& known, int timeoutMs)
{
    return pollUntil (
        [&]
        {
            for (const auto& candidate : visibleWindowsOf (processId))
                if (! known.contains (candidate))
                {
                    // The id is stored before its size is known, because bounds() needs it. A
                    // window still without a size makes this round fail, and the next poll tries
                    // again.
                    windowId = candidate;
                    return ! bounds().isEmpty();
                }
            return false;
        },
        timeoutMs);
}

juce::Rectangle<int> XWindowDriver::bounds() const
{
    juce::String shell;
    if (windowId.isEmpty() || ! xdotool ({ "getwindowgeometry", "--shell", windowId }, &shell))
        return {};
    juce::StringPairArray values;
    // Each line has the form KEY=value, so "WIDTH=640" is stored as 640 under WIDTH. A missing key
    // reads as 0.
    for (const auto& line : juce::StringArray::fromLines (shell))
        values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(),
             values["HEIGHT"].getIntValue() };
}

bool XWindowDriver::activate()
{
    return xdotool ({ "windowactivate", "--sync", windowId });
}

bool XWindowDriver::moveWindowTo (juce::Point<int> screenPosition)
{
    return xdotool ({ "windowmove", "--sync", windowId, juce::String (screenPosition.x), juce::String (screenPosition.y) });
}

bool XWindowDriver::moveRelative (juce::Point<int> position)
{
    return xdotool ({ "mousemove", "--sync", "--window", windowId, juce::String (position.x), juce::String (position.y) });
}

bool XWindowDriver::move (juce::Point<int> position)
{
    // --sync waits for the pointer to arrive; a pointer already there never moves, so it
    // goes one pixel aside first.
    return moveRelative (position + juce::Point<int> (1, 1)) && moveRelative (position);
}

bool XWindowDriver::click (juce::Point<int> position, int button)
{
    return move (position) && xdotool ({ "click", juce::String (button) });
}

bool XWindowDriver::drag (juce::Point<int> from, juce::Point<int> to)
{
    if (! move (from) || ! xdotool ({ "mousedown", "1" }))
        return false;
    const auto distance = from.getDistanceFrom (to);
    // Steps are at most about 8 px long, so the target sees a continuous motion: 20 px gives 20 /
    // 8 = 2.5, rounded up to 3 steps. The last step has the factor 1 and lands exactly on the end
    // point; a zero distance still makes one step.
    const int steps = juce::jmax (1, (int) std::ceil (distance / 8.0));
    bool moved = true;
    for (int i = 1; i <= steps && moved; ++i)
        moved = moveRelative (from + ((to - from).toFloat() * ((float) i / (float) steps)).roundToInt());
    // The button goes up even when a step failed, so no press outlives the test.
    return xdotool ({ "mouseup", "1" }) && moved;
}

bool XWindowDriver::doubleClick (juce::Point<int> position, int holdMs)
{
    if (! move (position))
        return false;
    if (holdMs <= 0)
        return xdotool ({ "click", "--repeat", "2", "1" });
    // Seconds with three decimals, so 120 ms becomes "0.120". Both presses are chained in one
    // xdotool run, so no process start-up adds to the 0.05 s between them.
    const auto hold = juce::String (holdMs / 1000.0, 3);
    return xdotool ({ "mousedown", "1", "sleep", hold, "mouseup", "1", "sleep", "0.05",
                      "mousedown", "1", "sleep", hold, "mouseup", "1" });
}

bool XWindowDriver::pressKey (const juce::String& keyName)
{
    return xdotool ({ "key", "--clearmodifiers", keyName });
}

bool XWindowDriver::typeText (const juce::String& text)
{
    return xdotool ({ "type", "--clearmodifiers", text });
}

bool XWindowDriver::grabInto (const juce::File& png) const
{
    const auto area = bounds();
    if (area.isEmpty() || display().isEmpty())
        return false;
    // An old picture is removed first, so the file found afterwards can only come from this run.
    png.deleteFile();
    // The window's area is cut out of the screen: size 200x120 at (40, 60) on display :5 gives
    // "200x120" and ":5+40,60". Whatever covers the window there is in the picture too.
    const juce::StringArray command { "ffmpeg", "-loglevel", "error", "-nostdin", "-f", "x11grab",
                                      "-video_size", juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()),
                                      "-i", display() + "+" + juce::String (area.getX()) + "," + juce::String (area.getY()),
                                      "-frames:v", "1", "-y", png.getFullPathName() };
    return run (command, nullptr) && png.existsAsFile();
}

juce::Image XWindowDriver::grab() const
{
    // The temporary file is deleted on return, after the image has been loaded into memory.
    juce::TemporaryFile png (".png");
    if (! grabInto (png.getFile()))
        return {};
    return juce::ImageFileFormat::loadFrom (png.getFile());
}
