#pragma once

// Counts the heap allocations (malloc, calloc, realloc and so operator new)
// that the calling thread makes while an instance is alive.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count() const noexcept { return allocations; }

    // False when another allocation hook of the test binary took precedence.
    static bool isAvailable();

private:
    int allocations = 0;
    int* previous = nullptr;
};
