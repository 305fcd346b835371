/*
 * Checks the oversampled peak estimates of TruePeakDetector, of which there are four for each
 * input sample. The helper detect prepares a detector, feeds it a signal block by block and joins
 * the returned estimates per channel; the signal tests then look at the size, position or exact
 * values of that list. Two further tests call the detector directly, one to count allocations and
 * one to compare its vector code with its scalar code. Indices into the estimates therefore have
 * to be scaled by factor before they are compared with input positions.
 */
#include "dsp/TruePeakDetector.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Runs the detector over the buffer in blocks and returns every estimate per channel.
std::vector<std::vector<float>> detect (const juce::AudioBuffer<float>& input, int blockSize)
{
    TruePeakDetector detector;
    detector.prepare (input.getNumChannels(), blockSize);
    std::vector<std::vector<float>> estimates ((size_t) input.getNumChannels());
    // The block needs writable samples while the input is const, so the detector runs on a copy.
    auto copy = input;
    for (int start = 0; start < copy.getNumSamples(); start += blockSize)
    {
        juce::dsp::AudioBlock<float> block (copy);
        // The last piece may be shorter than the prepared size: 3000 samples in blocks of 512 end
        // with one of 440.
        const auto piece = block.getSubBlock ((size_t) start, (size_t) std::min (blockSize, copy.getNumSamples() - start));
        const auto out = detector.process (piece);
        for (size_t ch = 0; ch < out.getNumChannels(); ++ch)
            for (size_t i = 0; i < out.getNumSamples(); ++i)
                estimates[ch].push_back (out.getSample ((int) ch, (int) i));
    }
    return estimates;
}

// Gives 0 when from lies at or beyond the end, which reads as silence.
float largestAfter (const std::vector<float>& values, size_t from)
{
    float largest = 0.0f;
    for (auto i = from; i < values.size(); ++i)
        largest = std::max (largest, values[i]);
    return largest;
}

struct SineCase
{
    double cyclesPerSample;
    double phaseDegrees;
};
} // namespace

class TruePeakDetectorSine : public ::testing::TestWithParam<SineCase> {};

// A full-scale sine reads 0 dB however its peaks fall between the samples.
TEST_P (TruePeakDetectorSine, ReadsTheSinesPeakBetweenSamples)
{
    const auto c = GetParam();
    juce::AudioBuffer<float> buffer (1, 4096);
    // At 0.25 cycles per sample and 45 degrees each sample is 0.7071 in magnitude, about 3 dB
    // under the true peak of 1. Reading the samples alone would fail.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) std::sin (2.0 * pi * c.cyclesPerSample * i + c.phaseDegrees * pi / 180.0));

    const auto estimates = detect (buffer, 512);
    // The sine starts abruptly out of silence, and the filter's response to that start is not the
    // steady peak. Twice the taps per phase, counted in input samples and scaled by factor, is
    // skipped.
    const auto settled = (size_t) (TruePeakDetector::factor * 2 * TruePeakDetector::tapsPerPhase);
    const auto readDb = juce::Decibels::gainToDecibels (largestAfter (estimates[0], settled));
    // 0.02 dB allows an error of about 0.23 percent in amplitude.
    EXPECT_NEAR (readDb, 0.0f, 0.02f) << c.cyclesPerSample << " cycles per sample at " << c.phaseDegrees << " degrees";
}

INSTANTIATE_TEST_SUITE_P (Sines, TruePeakDetectorSine, ::testing::Values (
    SineCase { 0.25, 45.0 },
    SineCase { 1.0 / 6.0, 0.0 },
    SineCase { 0.125, 22.5 },
    SineCase { 997.0 / 48000.0, 10.0 },
    SineCase { 0.41, 77.0 },
    SineCase { 0.45, 45.0 }));

// What lies at the host Nyquist is no part of the reconstruction.
TEST (TruePeakDetector, RemovesTheHostNyquist)
{
    juce::AudioBuffer<float> buffer (1, 4096);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, i % 2 == 0 ? 1.0f : -1.0f);
    const auto estimates = detect (buffer, 512);
    const auto settled = (size_t) (TruePeakDetector::factor * 2 * TruePeakDetector::tapsPerPhase);
    // The explicit floor of -300 matters: gainToDecibels stops at -100 by default, so a perfect
    // result could not get below -120.
    EXPECT_LT (juce::Decibels::gainToDecibels (largestAfter (estimates[0], settled), -300.0f), -120.0f);
}

// An impulse's estimate peaks latencySamples later, one oversampled sample
// behind for the parabola's look at the next neighbour. Band-limited, it
// peaks at the reconstruction's share of the band: 0.9557 of the input.
TEST (TruePeakDetector, ImpulsePeaksAfterItsLatency)
{
    // With blocks of 256 the impulse falls into the second block, so the position also depends on
    // the count carried over from the first.
    constexpr int at = 300;
    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();
    buffer.setSample (0, at, 1.0f);
    buffer.setSample (1, at, -0.5f);
    const auto estimates = detect (buffer, 256);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& e = estimates[(size_t) ch];
        const auto loudest = std::distance (e.begin(), std::max_element (e.begin(), e.end()));
        // The position counts oversampled estimates: four times the input index plus latency, and
        // one more for the parabola.
        EXPECT_EQ (loudest, TruePeakDetector::factor * (at + TruePeakDetector::latencySamples) + 1) << ch;
        // The second channel's impulse is negative, yet its estimate must be positive: 0.5 *
        // 0.9557 = 0.47785.
        EXPECT_NEAR (e[(size_t) loudest], (ch == 0 ? 1.0f : 0.5f) * 0.9557f, 1.0e-3f);
    }
}

class TruePeakDetectorBlocks : public ::testing::TestWithParam<int> {};

// State carries across blocks: any block size gives the one-block result.
TEST_P (TruePeakDetectorBlocks, GiveTheSameEstimatesAsOneBlock)
{
    const auto input = noise (2, 3000, 7, 0.9f);
    // The yardstick is the same detector given all 3000 samples in one call, so equality is exact
    // and covers the start as well.
    const auto whole = detect (input, 3000);
    const auto pieces = detect (input, GetParam());
    for (size_t ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ (pieces[ch].size(), whole[ch].size());
        for (size_t i = 0; i < whole[ch].size(); ++i)
            ASSERT_EQ (pieces[ch][i], whole[ch][i]) << ch << " " << i;
    }
}

// Size 1 makes every call depend on carried state; the other three do not divide 3000, so they
// also end on a short block.
INSTANTIATE_TEST_SUITE_P (Sizes, TruePeakDetectorBlocks, ::testing::Values (1, 7, 253, 512));

TEST (TruePeakDetector, ProcessAllocatesNothingAndUnpreparedGivesNothing)
{
    TruePeakDetector unprepared;
    auto buffer = noise (2, 512, 3);
    juce::dsp::AudioBlock<float> block (buffer);
    // Before prepare the result is an empty block, so a caller looping over it does nothing.
    EXPECT_EQ (unprepared.process (block).getNumSamples(), 0u);

    TruePeakDetector detector;
    detector.prepare (2, 512);
    // The counter starts after prepare and the noise buffer, whose allocations are allowed. Moving
    // it up would make the test fail.
    AllocationCounter counter;
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (detector.process (block).getNumSamples(), 2048u);
    EXPECT_EQ (counter.count(), 0);
}

// The eight- and sixteen-at-once estimates against the one-at-a-time ones on
// noise, a sine, impulses, silence, denormals, infinities and NaN, in runs of
// every length up to 40 so that the carry between runs and the remainders are
// both exercised.
TEST (TruePeakDetector, PeakEstimatesMatchTheSingleSampleForm)
{
    // Noise fills the whole buffer first and stays at 0 to 999 and from 3000 on; the stretches
    // between are overwritten, and three single special values are placed in the later noise.
    auto values = noise (1, 4000, 11, 1.0f);
    auto* x = values.getWritePointer (0);
    for (int i = 1000; i < 2000; ++i)
        x[i] = (float) std::sin (0.7 * i);
    for (int i = 2000; i < 2500; ++i)
        x[i] = i % 37 == 0 ? 1.0f : 0.0f;
    for (int i = 2500; i < 3000; ++i)
        x[i] = (i % 3 == 0 ? 1.0e-40f : -2.0e-41f) * (float) (i % 5);
    x[3100] = std::numeric_limits<float>::infinity();
    x[3200] = -std::numeric_limits<float>::infinity();
    x[3300] = std::numeric_limits<float>::quiet_NaN();

    using FirDotProducts::Path;
    for (const auto path : { Path::avx2, Path::avx512 })
    {
        // Relies on the enumerators being ordered from scalar upwards. A path beyond what this
        // machine supports is skipped, since running it could stop the program on an illegal
        // instruction.
        if (path > FirDotProducts::bestPath())
            continue;
        std::vector<float> fast (x, x + 4000), single (x, x + 4000);
        // Each form keeps its own carry between runs and works in place on its own copy, so an
        // error in one cannot leak into the other.
        std::array<float, 2> fastCarry { 0.0f, 0.0f }, singleCarry { 0.0f, 0.0f };
        // Lengths go 1, 2, up to 40 and then start at 1 again. start moves by the old length
        // before length changes; swapping the two would skip samples. The last run is cut to 17
        // samples.
        for (int start = 0, length = 1; start < 4000; start += length, length = length % 40 + 1)
        {
            const auto n = std::min (length, 4000 - start);
            TruePeakDetector::estimatePeaksOn (path, fast.data() + start, n, fastCarry);
            TruePeakDetector::estimatePeaksOn (Path::scalar, single.data() + start, n, singleCarry);
            for (int i = start; i < start + n; ++i)
                ASSERT_TRUE (fast[(size_t) i] == single[(size_t) i] || (std::isnan (fast[(size_t) i]) && std::isnan (single[(size_t) i])))
                    << "path " << (int) path << ", sample " << i << ": " << fast[(size_t) i] << " vs " << single[(size_t) i];
        }
    }
}
