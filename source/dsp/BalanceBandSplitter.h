#pragma once

#include <array>

#include "dsp/BalanceBiquad.h"

// The balance analysis's pre-filter of each side and its twelve band filters
// (six bands of two sides) run side by side, the pre-filters in two lanes of
// one vector and the bands four sections per vector, sample by sample. Each
// section computes exactly what a BalanceBiquad with the same coefficients
// computes, in the same order of operations, so the bands are equal bit for
// bit to one BalanceBiquad pre-filter per side followed by one per band.
class BalanceBandSplitter
{
public:
    static constexpr int numBands = 6;
    static constexpr int numSides = 2;
    static constexpr int numSections = numBands * numSides;

    void setCoefficients (const BiquadCoefficients& preFilter, const std::array<BiquadCoefficients, numBands>& bandCoefficients) noexcept;
    void reset() noexcept;

    // bands[side * numBands + band] receives n samples of the band of
    // sides[side], pre-filtered. A null second side takes the first side's
    // pre-filtered signal, and leaves its own pre-filter as it stood.
    void process (const std::array<const float*, numSides>& sides, const std::array<float*, numSections>& bands, int n) noexcept;

private:
    static constexpr int lanes = 4;
    static constexpr int numVectors = numSections / lanes;
    using Vector = float __attribute__ ((vector_size (lanes * sizeof (float))));

    struct Sections
    {
        std::array<Vector, numVectors> b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    };

    void flushTinyState (bool bothSides) noexcept;

    Sections coefficients;
    std::array<Vector, numVectors> s1 {}, s2 {};
    // The pre-filters' coefficients in every lane, and their states: the first side in lane 0, the second in lane 1.
    Vector preB0 {}, preB1 {}, preB2 {}, preA1 {}, preA2 {};
    Vector preS1 {}, preS2 {};
};
