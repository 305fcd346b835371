/*
 * Feeds the same samples to TwoChannelBiquad and to one juce::dsp::IIR::Filter per channel, then
 * compares the two buffers as raw bytes. Bytes are compared because a NaN is unequal to itself as
 * a float, while 0.0f and -0.0f count as equal. A second test compares a filter that has run and
 * been reset with one that has not run yet.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "dsp/TwoChannelBiquad.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// Each channel gets, bit for bit, what the framework's filter gives it, for
// one or two channels, in calls of any length, on any signal.
TEST (TwoChannelBiquad, EachChannelEqualsTheFrameworksFilterBitForBit)
{
    constexpr int length = 4000;
    // The six sizes add up to 1363, so two full rounds cover 2726 samples. The third round reaches
    // 3578, and its last call is cut from 511 to the 422 samples left.
    const int callSizes[] { 512, 1, 37, 300, 2, 511 };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    const auto random = noise (2, length, 41, 0.9f);
    struct Signal { const char* name; std::function<float (int channel, int index)> sample; };
    // The channels differ on purpose: impulses fall at 3, 503, 1003 in channel 0 and at 3, 703,
    // 1403 in channel 1, so swapped or mixed channel state shows up.
    const Signal signals[] {
        { "noise", [&] (int c, int i) { return random.getSample (c, i); } },
        { "impulses", [] (int c, int i) { return i % (500 + 200 * c) == 3 ? 1.0f : 0.0f; } },
        { "silence", [] (int, int) { return 0.0f; } },
        { "decaying into denormals", [tiny] (int c, int i) { return i < 5 ? 0.7f : (float) ((i + c) % 3) * tiny; } },
        { "NaN on one side", [&] (int c, int i) { return c == 0 && i == 1000 ? nan : random.getSample (c, i); } },
        { "infinity", [&] (int c, int i) { return c == 1 && i == 2000 ? infinity : random.getSample (c, i); } },
    };
    // A high shelf as the weight stage designs it, and a set that does not keep a0 at 1.
    const juce::dsp::IIR::Coefficients<float> sets[] { { 0.92f, -1.2f, 0.41f, 1.3f, -0.6f, 0.21f },
                                                       *juce::dsp::IIR::Coefficients<float>::makeHighShelf (48000.0, 3241.0, 0.7071f, 0.43f) };

    for (const auto& coefficients : sets)
        for (const auto& signal : signals)
            for (const int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << signal.name << ", " << channels << " channels");
                // Both filters are new for each combination, so a NaN or infinity held in the
                // state cannot reach the next signal.
                TwoChannelBiquad filter;
                filter.setCoefficients (coefficients);
                juce::dsp::IIR::Filter<float> reference[2];
                juce::AudioBuffer<float> actual (2, length), expected (2, length);
                for (int c = 0; c < 2; ++c)
                {
                    reference[c].coefficients = new juce::dsp::IIR::Coefficients<float> (coefficients);
                    for (int i = 0; i < length; ++i)
                        actual.setSample (c, i, signal.sample (c, i));
                }
                // The copy must be taken before the loop below, because both sides filter in
                // place.
                expected.makeCopyOf (actual);

                for (int start = 0, call = 0; start < length; ++call)
                {
                    const auto n = juce::jmin (callSizes[call % 6], length - start);
                    // A null second pointer stands for a one-channel call. Channel 1 then stays
                    // unfiltered in both buffers and still has to match below.
                    filter.process (actual.getWritePointer (0, start), channels == 2 ? actual.getWritePointer (1, start) : nullptr, n);
                    for (int c = 0; c < channels; ++c)
                    {
                        // The framework's filter handles a single channel, so each one is wrapped
                        // in its own block over the same n samples.
                        float* channel[] { expected.getWritePointer (c, start) };
                        juce::dsp::AudioBlock<float> block (channel, 1, (size_t) n);
                        reference[c].process (juce::dsp::ProcessContextReplacing<float> (block));
                    }
                    start += n;
                }

                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ (std::memcmp (actual.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * length), 0) << "channel " << c;
            }
}

TEST (TwoChannelBiquad, ResetForgetsThePast)
{
    const auto coefficients = *juce::dsp::IIR::Coefficients<float>::makeHighShelf (48000.0, 3241.0, 0.7071f, 0.43f);
    TwoChannelBiquad used, fresh;
    used.setCoefficients (coefficients);
    fresh.setCoefficients (coefficients);
    auto a = noise (2, 256, 3), b = a, past = noise (2, 256, 4);
    used.process (past.getWritePointer (0), past.getWritePointer (1), 256);
    // The coefficients are not set again, so reset has to clear the state and keep them.
    used.reset();
    used.process (a.getWritePointer (0), a.getWritePointer (1), 256);
    fresh.process (b.getWritePointer (0), b.getWritePointer (1), 256);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 256), 0);
}
