/*
 * Pins the curves of SoftSaturation to tabulated values and then uses its single-sample shape as
 * the yardstick for its block process. Most tests go through shapeOne, which sends one sample
 * through process, so table and block code are checked together. The later tests compare longer
 * blocks exactly with shape(x) * mix + x * (1 - mix), on random input and on special values such
 * as NaN and denormals. Since process overwrites its block, those tests keep a copy of the input.
 */
#include "dsp/SoftSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
struct CurvePoint
{
    int curveType;
    float input;
    float expected;
};

// The block only points at the local sample, so process writes its result straight back into it.
// The default mix of 1 returns the curve without any dry signal.
float shapeOne (int curveType, float x, float mix = 1.0f)
{
    SoftSaturation saturation;
    saturation.curveType = curveType;
    float sample = x;
    float* channels[] = { &sample };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    saturation.process (block, mix);
    return sample;
}
} // namespace

class SoftSaturationCurve : public ::testing::TestWithParam<CurvePoint> {};

TEST_P (SoftSaturationCurve, GivesTheCurveValue)
{
    const auto p = GetParam();
    // The table is rounded to six decimals, hence a small tolerance instead of equality.
    EXPECT_NEAR (shapeOne (p.curveType, p.input), p.expected, 2.0e-6f) << "curve " << p.curveType << " at " << p.input;
}

// Curve 1 doubles its input up to 0.25; the rows beyond fit 1 / (1 + exp (2 - 8x)), so 0.5 gives 1
// / (1 + exp (-2)) = 0.880797. Curves 0 and 2 fall again after their top: curve 0 is already
// negative at 2.0. Types 3, -1 and 42 must behave like 6, which passes 0.7 and clips at 1 and -1.
INSTANTIATE_TEST_SUITE_P (Values, SoftSaturationCurve, ::testing::Values (
    CurvePoint { 0, 0.25f, 0.410003f }, CurvePoint { 0, 0.5f, 0.727674f }, CurvePoint { 0, 1.0f, 0.996394f },
    CurvePoint { 0, 1.5f, 0.473255f }, CurvePoint { 0, 2.0f, -0.169474f }, CurvePoint { 0, 4.0f, 0.003375f },
    CurvePoint { 0, -0.5f, -0.727674f }, CurvePoint { 0, 0.0f, 0.0f },
    CurvePoint { 1, 0.1f, 0.2f }, CurvePoint { 1, 0.25f, 0.5f }, CurvePoint { 1, 0.5f, 0.880797f },
    CurvePoint { 1, 1.0f, 0.997527f }, CurvePoint { 1, -0.25f, -0.5f }, CurvePoint { 1, -0.5f, -0.880797f },
    CurvePoint { 2, 0.5f, 0.934852f }, CurvePoint { 2, 1.0f, 0.894581f }, CurvePoint { 2, -1.0f, -0.894581f },
    CurvePoint { 2, 0.0f, 0.0f },
    CurvePoint { 6, 1.5f, 1.0f }, CurvePoint { 6, -3.0f, -1.0f }, CurvePoint { 6, 0.7f, 0.7f },
    CurvePoint { 3, 1.5f, 1.0f }, CurvePoint { -1, -3.0f, -1.0f }, CurvePoint { 42, 0.7f, 0.7f }));

struct SmallSignal
{
    // The gain is the output divided by the input for a very small input, and each curve has its
    // own tolerance.
    int curveType;
    float gain;
    float tolerance;
};

class SoftSaturationSmallSignal : public ::testing::TestWithParam<SmallSignal> {};

TEST_P (SoftSaturationSmallSignal, HasTheCurveGainAtLowLevel)
{
    const auto p = GetParam();
    const auto x = 1.0e-4f;
    EXPECT_NEAR (shapeOne (p.curveType, x) / x, p.gain, p.tolerance);
    // Dividing by -x makes the gain positive again, so a curve treating the two signs differently
    // near zero would fail one of the two checks.
    EXPECT_NEAR (shapeOne (p.curveType, -x) / -x, p.gain, p.tolerance);
}

INSTANTIATE_TEST_SUITE_P (Gains, SoftSaturationSmallSignal, ::testing::Values (
    SmallSignal { 0, 1.79f, 0.01f }, SmallSignal { 1, 2.0f, 1.0e-4f }, SmallSignal { 2, 2.0f, 5.0e-3f }, SmallSignal { 6, 1.0f, 1.0e-6f }));

TEST (SoftSaturation, CurveOneIsContinuousWhereItsPiecesJoin)
{
    for (const auto join : { 0.25f, -0.25f })
    {
        // nextafter picks the floats directly beside the join, so each side is computed by a
        // different piece. Both pieces should be close to 0.5 in magnitude there; a jump would be
        // audible as distortion.
        const auto below = shapeOne (1, std::nextafter (join, -1.0f));
        const auto above = shapeOne (1, std::nextafter (join, 1.0f));
        EXPECT_NEAR (below, above, 1.0e-5f) << join;
    }
}

TEST (SoftSaturation, MixZeroLeavesTheBlockAndMixOneGivesTheCurve)
{
    juce::Random random (7);
    for (const auto curve : { 0, 1, 2, 6 })
    {
        for (int n = 0; n < 200; ++n)
        {
            // Inputs span -3 to 3, well past the level where the curves bend or clip.
            const auto x = (random.nextFloat() * 2.0f - 1.0f) * 3.0f;
            // Mix 0 must return the input exactly, while mix 1 is allowed the few rounding steps
            // of EXPECT_FLOAT_EQ.
            EXPECT_EQ (shapeOne (curve, x, 0.0f), x);
            SoftSaturation reference;
            reference.curveType = curve;
            EXPECT_FLOAT_EQ (shapeOne (curve, x, 1.0f), reference.shape (x));
        }
    }
}

TEST (SoftSaturation, BlendsCurveAndDryByTheMix)
{
    SoftSaturation reference;
    reference.curveType = 1;
    // This comes to 0.2525, the share used below. For x = 0.1 the curve gives 0.2, so the result
    // is 0.2 * 0.2525 + 0.1 * 0.7475 = 0.12525.
    const auto mix = 10.0f * 1.01f / 40.0f; // the user stage at its maximum
    for (const auto x : { 0.1f, 0.6f, -0.9f, 2.0f })
        EXPECT_NEAR (shapeOne (1, x, mix), reference.shape (x) * 0.2525f + x * (1.0f - 0.2525f), 1.0e-6f);
}

TEST (SoftSaturation, ShapesEveryChannelAndLeavesAnEmptyBlockAlone)
{
    SoftSaturation saturation;
    saturation.curveType = 6;
    juce::AudioBuffer<float> buffer (2, 3);
    // Channel 0 becomes -2, 0, 2 and channel 1 the same with opposite signs, so a channel left out
    // or shaped from the other's data shows up.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3; ++i)
            buffer.setSample (ch, i, 2.0f * (float) (i - 1) * (ch == 0 ? 1.0f : -1.0f));
    juce::dsp::AudioBlock<float> block (buffer);
    saturation.process (block, 1.0f);
    EXPECT_EQ (buffer.getSample (0, 0), -1.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 1), 0.0f);

    // A zero-length block still points at the first sample, so the call must rely on the length
    // and write nothing.
    auto empty = block.getSubBlock (0, 0);
    saturation.process (empty, 1.0f);
    EXPECT_EQ (buffer.getSample (0, 2), 1.0f);
}

// A block of any length gives, bit for bit, each sample's curve value mixed with the dry sample.
TEST (SoftSaturation, BlocksGiveTheSampleBySampleValues)
{
    for (const int curveType : { 0, 1, 2 })
    {
        SoftSaturation saturation;
        saturation.curveType = curveType;
        juce::AudioBuffer<float> buffer (2, 1000);
        juce::Random random (curveType + 1);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 1.5f);
        // Random input is unlikely to hit zero exactly, so one is planted.
        buffer.setSample (0, 3, 0.0f);
        const auto input = buffer;
        const auto mix = 0.1263f;
        juce::dsp::AudioBlock<float> block (buffer);
        saturation.process (block, mix);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = input.getSample (ch, i);
                // The blend must be written in this form. An algebraic equal such as x + mix *
                // (shape - x) rounds differently and would break the exact comparison.
                ASSERT_EQ (buffer.getSample (ch, i), saturation.shape (x) * mix + x * (1.0f - mix)) << "type " << curveType << " at " << x;
            }
    }
}

// The curves' block kernels on awkward signals and lengths: still each
// sample's curve value mixed with the dry sample, bit for bit (NaN for NaN).
TEST (SoftSaturation, BlocksOfSpecialSignalsGiveTheSampleBySampleValues)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    // std::function gives the lambdas one common type, since some capture values and others do
    // not.
    struct Signal { const char* name; std::function<float (int)> sample; };
    // Around the knee, even indices rise from 0.7 to 0.876 and odd ones from -0.898 to -0.722, so
    // neighbours differ in sign. The impulses alternate too: 1 at index 0, -1 at 17, 1 at 34. The
    // denormals are -2 to 2 times the smallest float above zero.
    const Signal signals[] {
        { "sine", [] (int i) { return 1.3f * std::sin (0.07f * (float) i); } },
        { "impulses", [] (int i) { return i % 17 == 0 ? (i % 34 == 0 ? 1.0f : -1.0f) : 0.0f; } },
        { "silence", [] (int) { return 0.0f; } },
        { "signed zeros", [] (int i) { return i % 2 == 0 ? 0.0f : -0.0f; } },
        { "denormals", [tiny] (int i) { return (float) (i % 5 - 2) * tiny; } },
        { "NaN and infinities", [=] (int i) { return i % 3 == 0 ? nan : (i % 3 == 1 ? infinity : -infinity); } },
        { "around the knee", [] (int i) { return 0.7f + 0.002f * (float) (i % 90) - (i % 2 == 0 ? 0.0f : 1.6f); } },
        { "loud", [] (int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e2f * (float) (1 + i % 4); } },
    };
    // The lengths sit just below, at and above 64, and 130 is two runs of 64 plus 2, so loops that
    // work on several samples at once must also handle leftovers.
    const int lengths[] { 1, 2, 3, 63, 64, 65, 130 };
    for (const int curveType : { 0, 1, 2, 3 })
        for (const auto& signal : signals)
            for (const auto length : lengths)
            {
                SoftSaturation saturation;
                saturation.curveType = curveType;
                juce::AudioBuffer<float> buffer (2, length);
                // The second channel starts seven samples further into the signal, so for most
                // signals the two channels differ.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                        buffer.setSample (ch, i, signal.sample (i + 7 * ch));
                const auto input = buffer;
                const auto mix = 0.37f;
                juce::dsp::AudioBlock<float> block (buffer);
                saturation.process (block, mix);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                    {
                        const auto x = input.getSample (ch, i);
                        const auto expected = saturation.shape (x) * mix + x * (1.0f - mix);
                        const auto actual = buffer.getSample (ch, i);
                        // NaN is unequal even to itself, so ASSERT_EQ would fail on a correct NaN;
                        // both sides are tested for it instead.
                        if (std::isnan (expected))
                            ASSERT_TRUE (std::isnan (actual)) << "type " << curveType << ", " << signal.name << " at " << i;
                        else
                            ASSERT_EQ (actual, expected) << "type " << curveType << ", " << signal.name << ", length " << length << " at " << i;
                    }
            }
}
