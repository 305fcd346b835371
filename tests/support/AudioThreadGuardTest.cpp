/*
 * Checks the guard against known numbers of allocations and waits, on the armed thread and on
 * another one. The expected counts are exact, so nothing else between arm() and disarm() may
 * allocate or wait; the assertions follow disarm() for that reason.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/AudioThreadGuard.h"

namespace
{
// Kept where the optimiser cannot see it, so allocations are never elided.
std::atomic<void*> escaped { nullptr };

// Makes two allocations, the vector object and its buffer of 512 floats, and two frees.
void allocateAndFree()
{
    auto* block = new std::vector<float> (512);
    escaped = block;
    delete block;
}
} // namespace

TEST (AudioThreadGuard, CountsAllocationsAndFreesOfTheArmedThread)
{
    AudioThreadGuard::arm();
    allocateAndFree();
    void* raw = std::malloc (64);
    escaped = raw;
    std::free (raw);
    const auto violations = AudioThreadGuard::disarm();
    // Two from allocateAndFree() plus the malloc of 64 bytes.
    EXPECT_EQ (violations.allocations, 3);
    EXPECT_EQ (violations.deallocations, 3);
    EXPECT_TRUE (violations.any());
}

TEST (AudioThreadGuard, CountsLockAndSleepWaitsOfTheArmedThread)
{
    if (! AudioThreadGuard::watchesLockWaits())
        GTEST_SKIP() << "the sanitizer runtime owns the pthread calls";

    juce::CriticalSection lock;
    std::mutex mutex;
    AudioThreadGuard::arm();
    {
        const juce::ScopedLock scoped (lock);
    }
    {
        const std::lock_guard<std::mutex> scoped (mutex);
    }
    juce::Thread::sleep (1);
    const auto violations = AudioThreadGuard::disarm();
    // One each for the CriticalSection, the std::mutex and the sleep, though neither lock is
    // contended.
    EXPECT_EQ (violations.lockWaits, 3);
    EXPECT_EQ (violations.allocations, 0);
}

TEST (AudioThreadGuard, IgnoresOtherThreadsAndEverythingOutsideTheArmedSpan)
{
    std::atomic<bool> go { false }, done { false };
    // Started before arm(), because creating a thread allocates on the creating thread.
    std::thread other ([&] {
        while (! go)
            std::this_thread::yield();
        allocateAndFree();
        done = true;
    });

    AudioThreadGuard::arm();
    go = true;
    while (! done)
        std::this_thread::yield();
    const auto violations = AudioThreadGuard::disarm();
    other.join();
    allocateAndFree();

    EXPECT_FALSE (violations.any()) << violations.describe();
    // Without a new arm() the counts stay as they were, so this would show any call counted after
    // the first disarm().
    EXPECT_FALSE (AudioThreadGuard::disarm().any());
}
