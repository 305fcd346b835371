/*
 * Keeps the audio-thread guard armed for the instance's lifetime; count disarms it to collect the
 * tally, then rearms it.
 */
#include "AllocationCounter.h"

#include "support/AudioThreadGuard.h"

AllocationCounter::AllocationCounter()
{
    AudioThreadGuard::arm();
}

AllocationCounter::~AllocationCounter()
{
    AudioThreadGuard::disarm();
}

int AllocationCounter::count()
{
    allocations += AudioThreadGuard::disarm().allocations;
    AudioThreadGuard::arm();
    return allocations;
}
