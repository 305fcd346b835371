#pragma once

#include <juce_core/juce_core.h>

#include "support/PipedProcess.h"
#include "support/XWindowDriver.h"

// The built Standalone on the test's display (run inside a WINDOW_TEST, with HOME pointing at a
// temporary folder): started, its window found, closed as a person closes it.
class StandaloneRun
{
public:
    static constexpr int startTimeoutMs = 60000;

    bool start (juce::String& error);

    // Closes the window through the window manager (Alt+F4), as a person does; the exit code,
    // or -1 when it did not end in time.
    int close();

    // The editor's design point (at 100 %) in the window: the editor fills the window's bottom,
    // under the framework's title bar and its notice about the muted input.
    juce::Point<int> at (float designX, float designY) const;

    // The parameters (ID to plain value) the Standalone saved in its settings when it closed.
    static juce::StringPairArray savedParameters (const juce::File& configFolder);

    PipedProcess app;
    XWindowDriver window;
    juce::Rectangle<int> windowBounds;
};
