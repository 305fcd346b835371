#pragma once

#include <juce_core/juce_core.h>

#include "support/PipedProcess.h"
#include "support/XWindowDriver.h"

// `brisolt-host editor` with a built bundle (the VST3 unless told) on the test's display (run
// inside a WINDOW_TEST): the host started, its editor window found, its event lines parsed as they come.
class HostedEditorRun
{
public:
    static constexpr int startTimeoutMs = 60000;
    static constexpr int eventTimeoutMs = 20000;

    // False with a reason when the host does not start, report ready or show its window.
    bool start (juce::String& error, const juce::String& bundle = BRISOLT_VST3_BUNDLE);

    // The next event of that kind for which the test holds, waiting up to the time; every
    // event read on the way is kept in events. A void var when none came.
    juce::var waitForEvent (const juce::String& kind, const std::function<bool (const juce::var&)>& wanted = {},
                            int timeoutMs = eventTimeoutMs);
    // Reads every event the host has written so far and then falls quiet for quietMs.
    void readUntilQuiet (int quietMs = 500);

    // The value and text of a parameter (by name) from a fresh "state" report.
    juce::var parameterNamed (const juce::String& name);

    // Events of one parameter since the index, in order ("gestureBegin", "value", "gestureEnd").
    juce::StringArray eventKindsOf (const juce::String& name, int fromIndex = 0) const;

    // Closes stdin and waits for the "closed" line and a clean exit; the exit code or -1.
    int close();

    // Where the editor's design point (at 100 %) is in the window: the editor fills it.
    juce::Point<int> at (float designX, float designY) const;

    PipedProcess host;
    XWindowDriver window;
    juce::var ready;
    std::vector<juce::var> events;

private:
    bool nextEvent (juce::var& event, int timeoutMs);
};

// A parameter's events, checked as a host checks what a plug-in sends: every value inside a
// begun gesture of the same parameter, every gesture ended. Empty when they are; the fault when not.
juce::String gestureFaults (const std::vector<juce::var>& events, size_t fromIndex = 0);
