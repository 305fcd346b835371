#pragma once

// Counts heap allocations made on the calling thread while an instance lives.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long allocations() const;

private:
    long startCount;
};
