#pragma once

#include "SecondOrderIIRFilter.h"

// Two channels through the K-weighting pre-filter and RLB filter, squared:
// one channel per lane of a vector, a sample at a time, with the same direct
// form II sums in the same order as one SecondOrderIIRFilter per channel, so
// the squares are equal bit for bit. Squares of a weighted sample at or below
// 1e-8 in magnitude are 0.
class KWeightingPair
{
public:
    void reset() noexcept { state = {}; }

    // In place; right may be null for a single channel.
    void weightAndSquare (const SecondOrderIIRFilter::Coefficients& pre, const SecondOrderIIRFilter::Coefficients& rlb,
                          float* left, float* right, int numSamples) noexcept;

    static constexpr double squareFloor = 1e-8;

    // Whether every state is +0 bit for bit.
    bool isClear() const noexcept;

private:
    using Pair = double __attribute__ ((vector_size (2 * sizeof (double))));

    struct State
    {
        Pair pre1 {}, pre2 {}, rlb1 {}, rlb2 {};
    };

    State state;
};
