#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
thread_local int* activeCounter = nullptr;

void noteAllocation() noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
}
} // namespace

// Weak, so that a stronger allocation hook elsewhere in the binary wins
// without a link clash; isAvailable then reports that counting is off.
extern "C" __attribute__ ((weak)) void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" __attribute__ ((weak)) void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" __attribute__ ((weak)) void* realloc (void* pointer, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

AllocationCounter::AllocationCounter() : previous (activeCounter)
{
    activeCounter = &allocations;
}

AllocationCounter::~AllocationCounter()
{
    activeCounter = previous;
}

bool AllocationCounter::isAvailable()
{
    static void* volatile sink = nullptr;
    AllocationCounter counter;
    sink = std::malloc (16);
    std::free (sink);
    return counter.count() > 0;
}
