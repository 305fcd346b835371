#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// An X display of the test run's own: Xvfb on a free display number (it reports the number itself
// through -displayfd, so parallel runs never share one) with openbox managing its windows. Both are
// stopped by their process ids when the object goes.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    // False with a reason when either program cannot start or become ready.
    bool start (juce::String& error);

    // ":N" once started.
    juce::String name() const { return displayName; }

    // Process ids of Xvfb and openbox while they run, else -1.
    pid_t serverProcess() const { return serverPid; }
    pid_t windowManagerProcess() const { return windowManagerPid; }

private:
    void stop();

    pid_t serverPid = -1;
    pid_t windowManagerPid = -1;
    juce::String displayName;
    juce::TemporaryFile readyMarker;

    JUCE_DECLARE_NON_COPYABLE (VirtualDisplay)
};

// Runs one disabled test of this binary in a process of its own whose DISPLAY is a fresh
// VirtualDisplay, and fails the calling test when the display cannot start or the child fails.
// Every other test process has no display at all (DISPLAY is set to none before main), so a
// headless test never talks to a server that some other test started.
void runOnVirtualDisplay (const juce::String& testName);

// A test that needs real windows. Its body runs in a child process on a display of its own;
// the visible test starts the display, runs the body there and reports its result.
//
//   WINDOW_TEST (SoftSatModeButtonWindow, CommandClickSkipsTheClick) { TestWindow window (...); ... }
#define WINDOW_TEST(suite, name)                                                                                \
    TEST (suite, name) { runOnVirtualDisplay (#suite ".DISABLED_" #name "OnDisplay"); }                        \
    TEST (suite, DISABLED_##name##OnDisplay)
