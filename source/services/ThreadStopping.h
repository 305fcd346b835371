#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <thread>

// JUCE 7's Thread::stopThread kills a thread whose wait runs out. Threads here
// are only ever asked to finish and then waited for; the timeout bounds the
// polite wait, after which we keep waiting rather than kill a thread that may
// hold a lock or be half way through writing a file.
inline void askThreadToFinish (juce::Thread& thread)
{
    thread.signalThreadShouldExit();
    thread.notify();
}

inline void finishThread (juce::Thread& thread, int politeWaitMs)
{
    askThreadToFinish (thread);
    if (! thread.waitForThreadToExit (politeWaitMs))
    {
        juce::Logger::writeToLog ("Thread \"" + thread.getThreadName() + "\" is slow to finish; still waiting");
        thread.waitForThreadToExit (-1);
    }
}

// Thread::waitForThreadToExit looks again every 2 ms; a thread that was only asleep
// ends well within that, and a host pays the wait for every instance it unloads.
inline bool waitClosely (juce::Thread& thread, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (thread.isThreadRunning())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
    return true;
}
