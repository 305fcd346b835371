#pragma once

// Peaks of a block of samples, in vector lanes.
struct BlockPeak
{
    // The largest of 0 and the values above floor (floor >= 0); NaN is never
    // above it. The largest of a set does not depend on the order it is taken
    // in, so this equals the sample-by-sample maximum bit for bit.
    static float largestAbove (const float* values, int numValues, float floor) noexcept;

    // The largest magnitude, 0 for no values; a NaN is never the largest. Equal
    // bit for bit to the larger of the maximum and the negated minimum.
    static float largestMagnitude (const float* values, int numValues) noexcept;

    // Whether every value is +0 bit for bit: a -0 or a NaN is not.
    static bool allPositiveZero (const float* values, int numValues) noexcept { return allHold (values, numValues, 0.0f); }

    // Whether every value has the bits of value.
    static bool allHold (const float* values, int numValues, float value) noexcept;
};
