#pragma once

#include <juce_core/juce_core.h>

// What one thread did while armed that an audio callback must never do.
struct RealTimeViolations
{
    int allocations = 0;
    int deallocations = 0;
    int lockWaits = 0;

    bool any() const { return allocations + deallocations + lockWaits > 0; }
    juce::String describe() const;
};

// Counts the calling thread's allocations, frees and lock or sleep waits between
// arm() and disarm(); other threads are never counted. The counting hooks live in
// this test binary: global operator new/delete, the malloc family and the pthread
// lock, wait and sleep calls (sanitizer builds count allocations through their
// runtime's hooks instead, and cannot watch lock waits).
class AudioThreadGuard
{
public:
    static void arm();
    static RealTimeViolations disarm();
    static bool watchesLockWaits();
};
