#include "AllocationCounter.h"

#include <cstddef>

// glibc's own entry points; the definitions below interpose malloc for the
// whole test program, so JUCE's HeapBlock and operator new are both counted.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local long allocationsOnThisThread = 0;
thread_local int countersOnThisThread = 0;

void noteAllocation()
{
    if (countersOnThisThread > 0)
        ++allocationsOnThisThread;
}
} // namespace

extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    __libc_free (p);
}

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationsOnThisThread)
{
    ++countersOnThisThread;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countersOnThisThread;
}

long ScopedAllocationCounter::allocations() const
{
    return allocationsOnThisThread - startCount;
}
