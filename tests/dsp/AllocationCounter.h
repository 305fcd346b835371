#pragma once

// Counts the heap allocations the calling thread makes while an instance is
// alive, through the test binary's audio-thread guard.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count();

    static bool isAvailable() { return true; }

private:
    int allocations = 0;
};
