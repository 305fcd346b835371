#pragma once

#include <array>

#include "dsp/BalanceBiquad.h"

// The balance analysis's twelve band filters (six bands of two sides) run
// side by side, four sections per vector, sample by sample. Each section
// computes exactly what a BalanceBiquad with the same coefficients computes,
// in the same order of operations, so the bands are equal bit for bit.
class BalanceBandSplitter
{
public:
    static constexpr int numBands = 6;
    static constexpr int numSides = 2;
    static constexpr int numSections = numBands * numSides;

    void setCoefficients (const std::array<BiquadCoefficients, numBands>& bandCoefficients) noexcept;
    void reset() noexcept;

    // bands[side * numBands + band] receives n samples of the band of
    // sides[side]; both sides may read the same input.
    void process (const std::array<const float*, numSides>& sides, const std::array<float*, numSections>& bands, int n) noexcept;

private:
    static constexpr int lanes = 4;
    static constexpr int numVectors = numSections / lanes;
    using Vector = float __attribute__ ((vector_size (lanes * sizeof (float))));

    struct Sections
    {
        std::array<Vector, numVectors> b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    };

    void flushTinyState() noexcept;

    Sections coefficients;
    std::array<Vector, numVectors> s1 {}, s2 {};
};
