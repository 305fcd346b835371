/*
 * Runs KWeightingPair beside two scalar SecondOrderIIRFilter stages and demands the same squared
 * floats from both. The scalar filters also supply the pair's coefficients, so a difference can
 * come only from the arithmetic or from the state kept between calls. Expected values are made
 * sample by sample, while the pair overwrites its own copy in place over calls of changing length.
 * A second test checks that a reset pair behaves like a new one.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "dsp/KWeightingPair.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// The vector pair must square exactly what one pre-filter and RLB filter per
// channel give, over calls of any size and for any signal.
namespace
{
// The function must depend on its arguments alone: the samples are made from it once and asked for
// again at the end, to show that an absent second channel was left as it was.
struct SignalCase
{
    const char* name;
    std::function<float (int channel, int index)> sample;
};

// Built on the first call and kept, so repeated cases read the same values. The noise case wraps
// its index: sample 2100 reads 2100 % 2048 = 52.
const juce::AudioBuffer<float>& sharedNoise()
{
    static const auto buffer = noise (2, 2048, 41, 1.0f);
    return buffer;
}

// Several cases make the channels differ in time, so one half of the pair is in a special state
// while the other is not: NaN comes at 700 and 701, the late sine starts at 1200 and 1207, and
// infinity hits channel 1 only.
std::vector<SignalCase> signalCases()
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    return {
        { "997 Hz sine", [] (int c, int i) { return (c == 0 ? 1.0f : 0.25f) * std::sin (0.1305f * (float) i); } },
        { "noise", [] (int c, int i) { return sharedNoise().getSample (c, i % 2048); } },
        { "impulses", [] (int c, int i) { return i % (400 + 100 * c) == 3 ? 1.0f : 0.0f; } },
        { "silence", [] (int, int) { return 0.0f; } },
        { "silence, then a sine", [] (int c, int i) { return i < 1200 + 7 * c ? 0.0f : 0.5f * std::sin (0.05f * (float) i); } },
        { "denormals", [] (int c, int i) { return (float) ((i + c) % 7 - 3) * std::numeric_limits<float>::denorm_min(); } },
        { "near the floor", [] (int c, int i) { return (float) (c + 1) * 1.0e-8f * std::sin (0.01f * (float) i); } },
        { "NaN burst", [nan] (int c, int i) { return i == 700 + c ? nan : 0.2f; } },
        { "infinity", [infinity] (int c, int i) { return c == 1 && i == 300 ? -infinity : 0.1f; } },
    };
}

// Any NaN matches any other, since its sign and payload may differ. Elsewhere the bits decide, so
// +0 and -0 count as different.
bool sameBits (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Stays in double through both filters and the square, and rounds to float once at the end. A NaN
// fails the comparison with the floor and so gives 0, as does an output exactly at the floor.
float referenceSquare (SecondOrderIIRFilter& pre, SecondOrderIIRFilter& rlb, int channel, float x)
{
    const double y = rlb.processSample (channel, pre.processSample (channel, (double) x));
    return std::abs (y) > KWeightingPair::squareFloor ? (float) (y * y) : 0.0f;
}
} // namespace

TEST (KWeightingPair, SquaresEqualOneFilterPerChannelBitForBit)
{
    constexpr int length = 2500;
    const double rates[] { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    // One round of five sizes covers 1106 samples, so 2500 samples take two rounds and a last call
    // cut from 512 to 288. State must survive a call of a single sample too.
    const int callSizes[] { 512, 1, 13, 100, 480 };

    for (const auto rate : rates)
        for (const auto& signal : signalCases())
            for (const bool single : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << signal.name << (single ? ", one channel" : ", two channels"));
                auto pre = SecondOrderIIRFilter::makeKWeightingPreFilter();
                auto rlb = SecondOrderIIRFilter::makeKWeightingRlbFilter();
                pre.prepareToPlay (rate, 2);
                rlb.prepareToPlay (rate, 2);
                KWeightingPair pair;

                juce::AudioBuffer<float> samples (2, length);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        samples.setSample (c, i, signal.sample (c, i));
                juce::AudioBuffer<float> expected (samples);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        expected.setSample (c, i, referenceSquare (pre, rlb, c, expected.getSample (c, i)));

                for (int start = 0, call = 0; start < length; ++call)
                {
                    const auto n = std::min (callSizes[call % 5], length - start);
                    pair.weightAndSquare (pre.getCoefficients(), rlb.getCoefficients(), samples.getWritePointer (0, start),
                                          single ? nullptr : samples.getWritePointer (1, start), n);
                    start += n;
                }

                int mismatches = 0;
                // The increment sits behind the comparison, so every mismatch is counted but only
                // the first three are printed.
                for (int c = 0; c < (single ? 1 : 2); ++c)
                    for (int i = 0; i < length; ++i)
                        if (! sameBits (samples.getSample (c, i), expected.getSample (c, i)) && ++mismatches <= 3)
                            ADD_FAILURE() << "channel " << c << " sample " << i << ": " << samples.getSample (c, i) << " instead of " << expected.getSample (c, i);
                EXPECT_EQ (mismatches, 0);
                // Steps of 97 miss sample 701, where channel 1 of the NaN case would compare
                // unequal to itself.
                if (single)
                    for (int i = 0; i < length; i += 97)
                        ASSERT_EQ (samples.getSample (1, i), signal.sample (1, i)) << "the absent second channel was written";
            }
}

TEST (KWeightingPair, ResetForgetsThePast)
{
    auto pre = SecondOrderIIRFilter::makeKWeightingPreFilter();
    auto rlb = SecondOrderIIRFilter::makeKWeightingRlbFilter();
    pre.prepareToPlay (48000.0, 2);
    rlb.prepareToPlay (48000.0, 2);
    const auto input = noise (2, 300, 5);

    KWeightingPair used, fresh;
    // Each call overwrites its input, so each of the three runs needs its own copy.
    auto first = input, again = input, fromFresh = input;
    used.weightAndSquare (pre.getCoefficients(), rlb.getCoefficients(), first.getWritePointer (0), first.getWritePointer (1), 300);
    used.reset();
    used.weightAndSquare (pre.getCoefficients(), rlb.getCoefficients(), again.getWritePointer (0), again.getWritePointer (1), 300);
    fresh.weightAndSquare (pre.getCoefficients(), rlb.getCoefficients(), fromFresh.getWritePointer (0), fromFresh.getWritePointer (1), 300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (again.getSample (c, i), fromFresh.getSample (c, i));
}
