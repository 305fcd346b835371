#include <gtest/gtest.h>

#include <thread>

#include "processor/ProcessorDriver.h"
#include "support/ProcessThreads.h"

namespace
{
// The meters' idle waits, as their own idle test bounds them.
constexpr long idleSecondWakeUpBoundPerThread = 4;

// The framework's timer thread serves every timer of the process; not ours.
juce::StringArray withoutFrameworkTimer (const juce::StringArray& threadIds)
{
    juce::StringArray ours;
    for (const auto& id : threadIds)
        if (threadName (id) != "JUCE Timer")
            ours.add (id);
    return ours;
}
} // namespace

// An activated instance that receives no audio keeps none of its threads busy.
TEST (ProcessorIdle, NoThreadOfAnActivatedInstanceKeepsWakingWithoutAudio)
{
    // A sanitizer starts a helper thread with the first thread made; not ours to count.
    std::thread ([] {}).join();
    const auto before = threadsOfThisProcess();
    ProcessorDriver driver;
    juce::Thread::sleep (300);
    const auto ours = withoutFrameworkTimer (threadsStartedSince (before));

    const auto wakeUpsBefore = wakeUpsOf (ours);
    juce::Thread::sleep (1000);
    EXPECT_LE (wakeUpsOf (ours) - wakeUpsBefore, idleSecondWakeUpBoundPerThread * ours.size()) << ours.size() << " threads";
}
