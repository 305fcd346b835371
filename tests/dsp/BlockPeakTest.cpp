/*
 * Compares the vectorised peak searches of BlockPeak with plain loops written out here. A table of
 * named signals, each a function of the sample index, is cut to lengths around the likely group
 * sizes, and the same values go to the routine and to the reference loop. The last test holds a
 * constant buffer and changes one place at a time to see that a single differing bit pattern is
 * noticed.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "dsp/BlockPeak.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// The loop the lanes replace: one sample after the other.
float sampleBySample (const float* values, int numValues, float floor)
{
    // Starting from +0 makes an empty input, or one with nothing above the floor, give +0. The
    // comparison is strict and false for NaN, so NaN, -0 and a value equal to the floor count as 0
    // too.
    float largest = 0.0f;
    for (int i = 0; i < numValues; ++i)
        largest = std::max (largest, values[i] > floor ? values[i] : 0.0f);
    return largest;
}

struct Signal
{
    const char* name;
    std::function<float (int)> sample;
};

std::vector<Signal> signals()
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    // Static storage lets the capture-free lambda below read the noise after this function has
    // returned. Its 600 samples match the longest entry of lengths; a longer entry would read past
    // the buffer.
    static const auto randomNoise = noise (1, 600, 11, 4.0f);
    return {
        { "noise", [] (int i) { return randomNoise.getSample (0, i); } },
        { "rising divisors", [] (int i) { return 1.0f + 0.01f * (float) i; } },
        { "one impulse", [] (int i) { return i == 301 ? 7.5f : 1.0f; } },
        { "silence", [] (int) { return 0.0f; } },
        { "signed zeros", [] (int i) { return i % 2 == 0 ? 0.0f : -0.0f; } },
        { "negative", [] (int i) { return -1.0f - (float) i; } },
        { "denormals", [tiny] (int i) { return (float) (i % 9) * tiny; } },
        { "around the floor", [] (int i) { return (i % 3 == 0 ? 0.9e-6f : (i % 3 == 1 ? 1.0e-6f : 1.1e-6f)) * (float) (1 + i % 2); } },
        { "NaN between values", [nan] (int i) { return i % 5 == 2 ? nan : 0.5f + 0.001f * (float) (i % 7); } },
        { "all NaN", [nan] (int) { return nan; } },
        { "infinity", [infinity] (int i) { return i == 13 ? infinity : 2.0f; } },
        { "negative infinity", [infinity] (int i) { return i % 2 == 0 ? -infinity : 0.25f; } },
    };
}

// Zero, then both sides of 4, 8 and 32, so full groups and leftovers are tried. The impulse at
// sample 301 is reached only by 511 and 600.
const int lengths[] { 0, 1, 3, 4, 5, 7, 8, 9, 31, 32, 33, 64, 511, 600 };

std::vector<float> valuesOf (const Signal& signal, int length)
{
    std::vector<float> values ((size_t) length);
    for (int i = 0; i < length; ++i)
        values[(size_t) i] = signal.sample (i);
    return values;
}
} // namespace

TEST (BlockPeak, LargestAboveEqualsTheSampleBySampleMaximum)
{
    // With the floor at 0.000001, the "around the floor" signal gives 0.9e-6 at sample 0, which is
    // dropped, 2.0e-6 at sample 1, which is kept, and the floor itself at sample 4, which is
    // dropped.
    for (const auto floor : { 0.0f, 0.000001f })
        for (const auto& signal : signals())
            for (const auto length : lengths)
            {
                const auto values = valuesOf (signal, length);
                const auto expected = sampleBySample (values.data(), length, floor);
                const auto actual = BlockPeak::largestAbove (values.data(), length, floor);
                EXPECT_FALSE (std::isnan (actual)) << signal.name << ", length " << length;
                // EXPECT_EQ takes -0 and +0 as equal, so the sign is checked on its own.
                EXPECT_EQ (std::signbit (actual), std::signbit (expected)) << signal.name << ", length " << length;
                EXPECT_EQ (actual, expected) << signal.name << ", length " << length << ", floor " << floor;
            }
}

// The readout's peak: the larger of the maximum and the negated minimum of the
// values that are numbers, +0 for none.
TEST (BlockPeak, LargestMagnitudeIsTheLargerOfTheMaximumAndTheNegatedMinimum)
{
    for (const auto& signal : signals())
        for (const auto length : lengths)
        {
            const auto values = valuesOf (signal, length);
            float highest = 0.0f, lowest = 0.0f;
            for (const auto v : values)
                if (! std::isnan (v))
                {
                    highest = std::max (highest, v);
                    lowest = std::min (lowest, v);
                }
            // For silence this is the maximum of +0 and -0; std::max returns its first argument on
            // a tie, so the expected value stays +0.
            const auto expected = std::max (highest, -lowest);
            const auto actual = BlockPeak::largestMagnitude (values.data(), length);
            EXPECT_FALSE (std::signbit (actual)) << signal.name << ", length " << length;
            EXPECT_EQ (actual, expected) << signal.name << ", length " << length;
        }
}

// Past a group of sixty-four too, and for a value that is not +0: bit for bit, so -0 is not +0.
TEST (BlockPeak, AllHoldTakesOnlyTheValuesBits)
{
    for (const float held : { 0.0f, 1.0f })
        for (const size_t length : { (size_t) 37, (size_t) 150 })
        {
            std::vector<float> values (length, held);
            EXPECT_TRUE (BlockPeak::allHold (values.data(), (int) values.size(), held));
            EXPECT_EQ (BlockPeak::allPositiveZero (values.data(), (int) values.size()), held == 0.0f);
            EXPECT_TRUE (BlockPeak::allHold (values.data(), 0, held));
            // For a held +0 the first odd value is -0, equal in value but not in bits. Place 70 %
            // length is 33 of 37 and 70 of 150, the latter past the first sixty-four.
            for (const float odd : { -held, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::quiet_NaN(), 0.5f })
                for (const size_t place : { (size_t) 0, (size_t) 17, (size_t) 70 % length, length - 1 })
                {
                    auto changed = values;
                    changed[place] = odd;
                    EXPECT_FALSE (BlockPeak::allHold (changed.data(), (int) changed.size(), held)) << odd << " at " << place;
                }
        }
}
