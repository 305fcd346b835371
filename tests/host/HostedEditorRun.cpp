/*
 * Talks to the host program through its pipes: commands go in as lines, and events come back as
 * JSON lines among other output. Events are read through nextEvent alone, which appends each one
 * to events, so an event passed over by one wait is not returned by a later one but stays there
 * for eventKindsOf and gestureFaults. start has to succeed before events are read, and close ends
 * the run by closing the host's input.
 */
#include "host/HostedEditorRun.h"

#include <map>

bool HostedEditorRun::start (juce::String& error, const juce::String& bundle)
{
    if (! host.start ({ BRISOLT_HOST_PROGRAM, "editor", bundle }))
    {
        error = "brisolt-host cannot be started";
        return false;
    }
    ready = waitForEvent ("ready", {}, startTimeoutMs);
    if (ready.isVoid())
    {
        error = "the host reported no ready window: " + host.errorOutput();
        return false;
    }
    // Title and process id come from the ready event, so that has to be read first; the id tells
    // this host's window from another with the same title.
    if (! window.find ("^" + ready["title"].toString() + "$", (int) ready["pid"], startTimeoutMs))
    {
        error = "no window of the host is visible";
        return false;
    }
    return true;
}

bool HostedEditorRun::nextEvent (juce::var& event, int timeoutMs)
{
    // The deadline covers the whole call, so lines that are no events use up the time instead of
    // extending it.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::String line;
    for (auto now = juce::Time::getMillisecondCounter(); now <= deadline; now = juce::Time::getMillisecondCounter())
    {
        if (! host.readLine (line, (int) (deadline - now)))
            return false;
        // Events are the JSON lines.
        if (! line.startsWith ("{\"event\""))
            continue;
        event = juce::JSON::parse (line);
        events.push_back (event);
        return true;
    }
    return false;
}

juce::var HostedEditorRun::waitForEvent (const juce::String& kind, const std::function<bool (const juce::var&)>& wanted,
                                         int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::var event;
    for (auto now = juce::Time::getMillisecondCounter(); now <= deadline; now = juce::Time::getMillisecondCounter())
    {
        // Only the time left is passed on, so events of other kinds do not lengthen the wait: of
        // 20000 ms with 5000 ms used, 15000 ms remain.
        if (! nextEvent (event, (int) (deadline - now)))
            return {};
        if (event["event"].toString() == kind && (wanted == nullptr || wanted (event)))
            return event;
    }
    return {};
}

void HostedEditorRun::readUntilQuiet (int quietMs)
{
    juce::var event;
    // Each event starts the quiet time anew, while other output does not.
    while (nextEvent (event, quietMs))
    {
    }
}

juce::var HostedEditorRun::parameterNamed (const juce::String& name)
{
    host.writeLine ("state");
    const auto state = waitForEvent ("state");
    if (const auto* parameters = state["parameters"].getArray())
        for (const auto& parameter : *parameters)
            if (parameter["name"].toString() == name)
                return parameter;
    return {};
}

juce::StringArray HostedEditorRun::eventKindsOf (const juce::String& name, int fromIndex) const
{
    juce::StringArray kinds;
    for (size_t i = (size_t) fromIndex; i < events.size(); ++i)
        if (events[i]["name"].toString() == name)
            kinds.add (events[i]["event"].toString());
    return kinds;
}

int HostedEditorRun::close()
{
    host.closeInput();
    const auto closed = waitForEvent ("closed", {}, startTimeoutMs);
    const auto code = host.waitForExit (startTimeoutMs);
    // An exit code of 0 still gives -1 when no closed event came.
    return closed.isVoid() ? -1 : code;
}

juce::Point<int> HostedEditorRun::at (float designX, float designY) const
{
    return { juce::roundToInt (designX), juce::roundToInt (designY) };
}

juce::String gestureFaults (const std::vector<juce::var>& events, size_t fromIndex)
{
    // A name not seen before reads as false, so an end or value whose begin lies before fromIndex
    // counts as a fault.
    std::map<juce::String, bool> open;
    for (size_t i = fromIndex; i < events.size(); ++i)
    {
        const auto kind = events[i]["event"].toString();
        const auto name = events[i]["name"].toString();
        if (kind == "gestureBegin")
        {
            if (open[name])
                return name + ": a gesture began inside another";
            open[name] = true;
        }
        else if (kind == "gestureEnd")
        {
            if (! open[name])
                return name + ": a gesture ended that never began";
            open[name] = false;
        }
        else if (kind == "value" && ! open[name])
            return name + ": a value outside a gesture (" + events[i]["text"].toString() + ")";
    }
    // Only after the last event is it known which gestures stayed open; the first in name order is
    // reported.
    for (const auto& [name, isOpen] : open)
        if (isOpen)
            return name + ": a gesture never ended";
    return {};
}
