#pragma once

#include <juce_events/juce_events.h>

// A periodic callback woken by the message loop's own poll (a Linux timerfd) rather than posted by
// the framework's timer thread, so a period costs one wake-up of the thread that runs the loop.
// Wherever that loop runs (the Standalone's main thread, a VST3 host's run loop, an LV2 host's
// idle calls), the callback comes there. Periods that pass while the loop is busy or waits for its
// host give one callback, as the framework's timers do. Message thread only.
class MessageLoopTimer
{
public:
    MessageLoopTimer();
    virtual ~MessageLoopTimer();

    virtual void timerCallback() = 0;

    // Starts, or restarts from now, a period of the given length.
    void startTimer (int intervalMilliseconds);
    void stopTimer();
    bool isTimerRunning() const noexcept { return intervalMs > 0; }
    int getTimerInterval() const noexcept { return intervalMs; }

private:
    void setPeriod (int milliseconds);
    void periodsPassed();

    int timerFd = -1;
    bool registered = false;
    int intervalMs = 0;

    JUCE_DECLARE_NON_COPYABLE (MessageLoopTimer)
};
