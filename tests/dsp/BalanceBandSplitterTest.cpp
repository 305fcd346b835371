/*
 * Sends generated signals through a BalanceBandSplitter and through a chain of separate
 * BalanceBiquad objects holding the same coefficients, then compares the outputs sample by sample.
 * The coefficients come from a BalanceOstrel set up at the tested rate. Filter memory carried from
 * one process call to the next is what both tests probe: the first varies call lengths and the
 * number of sides, the second checks that reset leaves nothing behind. Calls must therefore run in
 * sample order on objects built fresh for the case.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "dsp/BalanceBandSplitter.h"
#include "dsp/BalanceOstrel.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

// The bank must give every band exactly what one BalanceBiquad pre-filter per
// side followed by one BalanceBiquad per band and side gives, call after
// call, for any signal.
namespace
{
using Signal = std::function<float (int channel, int index)>;

struct SignalCase
{
    const char* name;
    Signal sample;
};

// The static buffer is generated on the first call and then shared, because signalCases runs again
// for each rate and its noise lambda reads one sample at a time.
const juce::AudioBuffer<float>& sharedNoise()
{
    static const auto buffer = noise (2, 4096, 29, 0.9f);
    return buffer;
}

// Channel and index alone determine a sample, so a case gives the same input however it is cut
// into calls. Some cases treat the sides differently: the NaN burst covers samples 1500 to 1502 on
// channel 0 and 1500 to 1503 on channel 1.
std::vector<SignalCase> signalCases()
{
    // Captured by value below, since the lambdas outlive these locals.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    return {
        { "sines", [] (int c, int i) { return 0.7f * std::sin (0.031f * (float) i * (float) (c + 1)) + 0.2f * std::sin (1.9f * (float) i); } },
        { "noise", [] (int c, int i) { return sharedNoise().getSample (c, i % 4096); } },
        { "impulses", [] (int c, int i) { return i % (700 + 300 * c) == 5 ? 1.0f : 0.0f; } },
        { "silence", [] (int, int) { return 0.0f; } },
        { "denormals", [] (int c, int i) { return (float) (1 + (i + c) % 5) * std::numeric_limits<float>::denorm_min() * (i % 2 == 0 ? 1.0f : -1.0f); } },
        { "decaying into denormals", [] (int c, int i) { return i < 10 ? 0.5f : (float) c * 1.0e-30f; } },
        { "loud", [] (int c, int i) { return (c == 0 ? 3.0e4f : -2.0e4f) * std::sin (0.2f * (float) i); } },
        { "NaN burst", [nan] (int c, int i) { return i >= 1500 && i < 1503 + c ? nan : 0.1f * std::sin (0.05f * (float) i); } },
        { "infinity", [infinity] (int, int i) { return i == 900 ? infinity : 0.3f; } },
    };
}

// Stricter than == in one way and looser in another: memcmp tells 0.0 from -0.0, while two NaNs
// count as equal whatever their payload or sign.
bool sameBits (float a, float b)
{
    if (std::isnan (a) && std::isnan (b))
        return true;
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

struct AnalysisCoefficients
{
    BiquadCoefficients preFilter;
    std::array<BiquadCoefficients, BalanceBandSplitter::numBands> bands;
};

AnalysisCoefficients analysisCoefficientsAt (int rate)
{
    BalanceOstrel balance;
    balance.setContext (rate, 2, 512);
    AnalysisCoefficients coefficients { balance.getPreFilterCoefficients(), {} };
    for (int k = 0; k < BalanceBandSplitter::numBands; ++k)
        coefficients.bands[(size_t) k] = balance.getBandFilterCoefficients (k);
    return coefficients;
}
} // namespace

TEST (BalanceBandSplitter, EveryBandEqualsItsOwnBiquadBitForBit)
{
    constexpr int length = 3000;
    const int rates[] { 8000, 44100, 48000, 96000, 192000 };
    // One round is 885 samples, so 3000 samples take three rounds and a last call of 345. Five is
    // odd, so in the alternating mode a size meets two sides in one round and one side in the
    // next: 512 is call 0, then call 5.
    const int callSizes[] { 512, 1, 7, 32, 333 };

    for (const auto rate : rates)
        for (const auto& signal : signalCases())
            for (const char* mode : { "stereo", "mono", "alternating" })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << signal.name << ", " << mode);
                const auto coefficients = analysisCoefficientsAt (rate);
                BalanceBandSplitter splitter;
                splitter.setCoefficients (coefficients.preFilter, coefficients.bands);
                std::array<BalanceBiquad, 2> preFilters;
                std::array<std::array<BalanceBiquad, BalanceBandSplitter::numBands>, 2> reference;
                for (auto& filter : preFilters)
                    filter.setCoefficients (coefficients.preFilter);
                for (auto& side : reference)
                    for (int k = 0; k < BalanceBandSplitter::numBands; ++k)
                        side[(size_t) k].setCoefficients (coefficients.bands[(size_t) k]);

                juce::AudioBuffer<float> input (2, length);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        input.setSample (c, i, signal.sample (c, i));

                juce::AudioBuffer<float> preFiltered (2, length);
                juce::AudioBuffer<float> bands (BalanceBandSplitter::numSections, length);
                juce::AudioBuffer<float> expected (BalanceBandSplitter::numSections, length);
                int mismatches = 0;
                for (int start = 0, call = 0; start < length; ++call)
                {
                    const auto n = std::min (callSizes[call % 5], length - start);
                    const auto oneSide = mode[0] == 'm' || (mode[0] == 'a' && call % 2 == 1);
                    // One side: the second side's bands split the first side's pre-filtered signal.
                    for (int side = 0; side < (oneSide ? 1 : 2); ++side)
                    {
                        // preFilters[1] does not run in a one-sided call, so its memory stands
                        // still until the next two-sided one, while the band filters of both sides
                        // move on. The alternating mode depends on the splitter doing the same.
                        std::copy_n (input.getReadPointer (side, start), n, preFiltered.getWritePointer (side, start));
                        preFilters[(size_t) side].process (preFiltered.getWritePointer (side, start), n);
                    }
                    std::array<float*, BalanceBandSplitter::numSections> outputs {};
                    for (int s = 0; s < BalanceBandSplitter::numSections; ++s)
                    {
                        // Sections are grouped by side: band k of the first side is section k, of
                        // the second side numBands + k.
                        const auto side = s / BalanceBandSplitter::numBands;
                        outputs[(size_t) s] = bands.getWritePointer (s, start);
                        auto* band = expected.getWritePointer (s, start);
                        std::copy_n (preFiltered.getReadPointer (oneSide ? 0 : side, start), n, band);
                        reference[(size_t) side][(size_t) (s % BalanceBandSplitter::numBands)].process (band, n);
                    }
                    splitter.process ({ input.getReadPointer (0, start), oneSide ? nullptr : input.getReadPointer (1, start) }, outputs, n);
                    start += n;
                }

                // The counter stands behind the comparison in the && chain, so it counts just the
                // differing samples; the first three are printed and the rest only raise the
                // total.
                for (int s = 0; s < BalanceBandSplitter::numSections; ++s)
                    for (int i = 0; i < length; ++i)
                        if (! sameBits (bands.getSample (s, i), expected.getSample (s, i)) && ++mismatches <= 3)
                            ADD_FAILURE() << "section " << s << " sample " << i << ": " << bands.getSample (s, i) << " instead of " << expected.getSample (s, i);
                EXPECT_EQ (mismatches, 0);
            }
}

TEST (BalanceBandSplitter, ResetForgetsThePast)
{
    const auto coefficients = analysisCoefficientsAt (48000);
    BalanceBandSplitter used, fresh;
    used.setCoefficients (coefficients.preFilter, coefficients.bands);
    fresh.setCoefficients (coefficients.preFilter, coefficients.bands);

    const auto signal = noise (2, 256, 3);
    juce::AudioBuffer<float> bands (BalanceBandSplitter::numSections, 256), freshBands (BalanceBandSplitter::numSections, 256);
    std::array<float*, BalanceBandSplitter::numSections> outputs {}, freshOutputs {};
    for (int s = 0; s < BalanceBandSplitter::numSections; ++s)
    {
        outputs[(size_t) s] = bands.getWritePointer (s);
        freshOutputs[(size_t) s] = freshBands.getWritePointer (s);
    }
    used.process ({ signal.getReadPointer (0), signal.getReadPointer (1) }, outputs, 256);
    // The first pass fills the filter memories, and the second overwrites its output. Coefficients
    // are not set again after the reset, so a match with the fresh splitter also shows that reset
    // keeps them.
    used.reset();
    used.process ({ signal.getReadPointer (0), signal.getReadPointer (1) }, outputs, 256);
    fresh.process ({ signal.getReadPointer (0), signal.getReadPointer (1) }, freshOutputs, 256);

    for (int s = 0; s < BalanceBandSplitter::numSections; ++s)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (bands.getSample (s, i), freshBands.getSample (s, i)) << "section " << s << " sample " << i;
}
