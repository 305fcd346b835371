#include <gtest/gtest.h>

#include "support/TestWindow.h"

// With the window resting, the framework's timer thread sleeps up to 100 ms at a time; a timer
// started in between (the editor's delayed refreshes) still waits its whole interval.
TEST (IdleEditorWindow, ATimerStartedWhileTheTimersRestWaitsItsWholeInterval)
{
    for (const int offsetMs : { 0, 20, 45, 70, 95 })
    {
        // Starts at different moments of the timer thread's sleep.
        juce::Thread::sleep (offsetMs);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        double firedAfter = -1.0;
        juce::Timer::callAfterDelay (50, [&] { firedAfter = juce::Time::getMillisecondCounterHiRes() - started; });
        ASSERT_TRUE (TestWindow::dispatchUntil ([&] { return firedAfter >= 0.0; }, 10000)) << offsetMs;
        // The framework counts whole milliseconds.
        EXPECT_GE (firedAfter, 49.0) << offsetMs;
    }
}
