#include "editor/MessageLoopTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

MessageLoopTimer::MessageLoopTimer()
    : timerFd (timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    jassert (timerFd >= 0);
    // Without a message manager there is no loop to wake, as for the framework's timers.
    registered = timerFd >= 0 && juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    if (registered)
        juce::LinuxEventLoop::registerFdCallback (timerFd, [this] (int) { periodsPassed(); });
}

MessageLoopTimer::~MessageLoopTimer()
{
    if (registered)
        juce::LinuxEventLoop::unregisterFdCallback (timerFd);
    if (timerFd >= 0)
        close (timerFd);
}

void MessageLoopTimer::startTimer (int intervalMilliseconds)
{
    intervalMs = juce::jmax (1, intervalMilliseconds);
    setPeriod (intervalMs);
}

void MessageLoopTimer::stopTimer()
{
    intervalMs = 0;
    setPeriod (0);
}

// Setting the timer also clears the periods counted so far, so a stopped timer's loop stays asleep.
void MessageLoopTimer::setPeriod (int milliseconds)
{
    if (timerFd < 0)
        return;
    const timespec period { milliseconds / 1000, (long) (milliseconds % 1000) * 1000000L };
    const itimerspec setting { period, period };
    timerfd_settime (timerFd, 0, &setting, nullptr);
}

void MessageLoopTimer::periodsPassed()
{
    std::uint64_t periods = 0;
    if (read (timerFd, &periods, sizeof (periods)) != (ssize_t) sizeof (periods) || periods == 0)
        return;
    if (isTimerRunning())
        timerCallback();
}
