#include <gtest/gtest.h>

#include "editor/MessageLoopTimer.h"
#include "support/TestWindow.h"

#include <functional>

namespace
{
struct CountingTimer : MessageLoopTimer
{
    void timerCallback() override
    {
        ++callbacks;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        if (afterCallback)
            afterCallback();
    }

    int callbacks = 0;
    bool onMessageThread = true;
    std::function<void()> afterCallback;
};

// Lets the message loop run until an event that comes well after a few more periods would have.
void dispatchForAWhile()
{
    bool later = false;
    juce::Timer::callAfterDelay (30, [&later] { later = true; });
    ASSERT_TRUE (TestWindow::dispatchUntil ([&later] { return later; }, 10000));
}

// Keeps the message loop from running until the clock has moved on by so much.
void holdTheLoop (double milliseconds)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < until)
        ;
}
} // namespace

TEST (MessageLoopTimer, CallsBackOnTheMessageLoopEachPeriodUntilStopped)
{
    CountingTimer timer;
    EXPECT_FALSE (timer.isTimerRunning());
    timer.startTimer (2);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 2);
    timer.afterCallback = [&timer] {
        if (timer.callbacks == 3)
            timer.stopTimer();
    };

    ASSERT_TRUE (TestWindow::dispatchUntil ([&timer] { return timer.callbacks == 3; }, 10000));
    EXPECT_FALSE (timer.isTimerRunning());
    dispatchForAWhile();
    EXPECT_EQ (timer.callbacks, 3);
    EXPECT_TRUE (timer.onMessageThread);
}

// Periods that passed while the loop was held give one callback, and the rhythm goes on after it.
TEST (MessageLoopTimer, PeriodsMissedWhileTheLoopIsBusyGiveOneCallback)
{
    CountingTimer timer;
    timer.startTimer (1);
    holdTheLoop (20.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    EXPECT_EQ (timer.callbacks, 1);

    ASSERT_TRUE (TestWindow::dispatchUntil ([&timer] { return timer.callbacks >= 3; }, 10000));
}

// A stop, or the timer's end, forgets the periods already counted: nothing comes after it.
TEST (MessageLoopTimer, NothingComesAfterAStopOrTheEnd)
{
    int callbacksAfterEnd = 0;
    {
        CountingTimer ending;
        ending.afterCallback = [&callbacksAfterEnd] { ++callbacksAfterEnd; };
        ending.startTimer (1);
        holdTheLoop (5.0);
    }
    CountingTimer stopped;
    stopped.startTimer (1);
    holdTheLoop (5.0);
    stopped.stopTimer();

    dispatchForAWhile();
    EXPECT_EQ (callbacksAfterEnd, 0);
    EXPECT_EQ (stopped.callbacks, 0);
}
