/*
 * Checks a dither processor from the outside, by feeding it silence or known signals and comparing
 * the result with statistics, a separate filter model or exact values. ditherOfSilence collects
 * the noise that several tests measure. For the shaped modes, cascadePowerGain supplies the
 * theoretical response, expectedShapedRms averages it into a level, and powerSpectrum measures the
 * real noise for comparison octave by octave. The tests share no processor state: each builds its
 * own DitherOstrel, seeds it where repeatability matters, calls prepare, then sets the mode and
 * processes blocks in place.
 */
#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <optional>

#include "AllocationCounter.h"
#include "dsp/DitherOstrel.h"

namespace
{
// An exact power of two, so dividing a sample by it only shifts the exponent, and the amplitude
// expected for mode 1 can be compared without a tolerance.
constexpr float oneStep = 3.0517578125e-05f; // 2^-15

// Runs the dither over silence and returns what it added, channel by channel.
std::vector<std::vector<float>> ditherOfSilence (DitherOstrel& dither, int numSamples, int blockSize = 512)
{
    // The channel count comes from the processor's own noise buffer, so prepare must have run
    // before this helper is called.
    const auto channels = dither.noiseBuffer.getNumChannels();
    std::vector<std::vector<float>> added ((size_t) channels);
    juce::AudioBuffer<float> block (channels, blockSize);
    // Whole blocks are always processed, so the result is rounded up to a multiple of blockSize:
    // 110250 samples in blocks of 512 take 216 blocks and return 110592.
    for (int done = 0; done < numSamples; done += blockSize)
    {
        // process writes into the block it is given, so without clearing, the noise of one block
        // would become the input of the next.
        block.clear();
        dither.process (juce::dsp::AudioBlock<float> (block));
        for (int c = 0; c < channels; ++c)
            added[(size_t) c].insert (added[(size_t) c].end(), block.getReadPointer (c), block.getReadPointer (c) + blockSize);
    }
    return added;
}

// Sums in double so that long runs of tiny squares keep their precision. An empty vector gives 0 /
// 0, which is NaN.
double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}

// Cookbook biquads in double precision, from the stage table's frequencies,
// Q values and gains in dB: an independent reference for the shaped noise.
struct ReferenceStage
{
    char type; // 'L' low shelf, 'H' high shelf, 'P' peak
    // The gain applies to mode 2 and is doubled for mode 3, so -7.5 dB becomes -15 dB there.
    double frequency, q, modeTwoGainDb;
};

// Row order has no effect on the reference, because the stage responses are multiplied together.
const ReferenceStage referenceStages[] = {
    { 'L', 1630, 0.7071, -1.18 }, { 'P', 3230, 0.1, -7.5 },     { 'H', 20600, 0.51, 7.5 },
    { 'P', 12400, 0.1, -5 },      { 'L', 1940, 0.7071, -0.01 }, { 'P', 11100, 0.1, -1.075 },
    { 'P', 4540, 0.1, -1.425 },   { 'H', 19000, 0.7071, -1.425 }, { 'P', 1000, 0.35, -0.5065 },
};

// Returns the squared magnitude of all stages in series at one frequency. The formulas expect
// every table frequency to lie below half the sample rate; above it sin(w) turns negative and so
// do alpha and beta.
double cascadePowerGain (int ditherMode, double frequency, double sampleRate)
{
    // This is the unit delay, z to the power -1, on the unit circle, which lets each biquad be
    // evaluated below as a plain polynomial in z.
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
    std::complex<double> h = 1.0;
    for (const auto& s : referenceStages)
    {
        const auto gainDb = s.modeTwoGainDb * (ditherMode == 3 ? 2.0 : 1.0);
        // Dividing by 40 instead of 20 gives the square root of the amplitude gain. A peak reaches
        // a * a at its centre: 7.5 dB gives a of about 1.54 and a centre gain of about 2.37.
        const auto a = std::pow (10.0, gainDb / 40.0);
        const auto w = 2.0 * juce::MathConstants<double>::pi * s.frequency / sampleRate;
        const auto c = std::cos (w);
        double b[3], d[3];
        if (s.type == 'P')
        {
            const auto alpha = std::sin (w) / (2.0 * s.q);
            b[0] = 1 + alpha * a; b[1] = -2 * c; b[2] = 1 - alpha * a;
            d[0] = 1 + alpha / a; d[1] = -2 * c; d[2] = 1 - alpha / a;
        }
        else
        {
            const auto beta = std::sin (w) * std::sqrt (a) / s.q;
            // The two shelves differ only in the sign of certain terms, so one sign factor covers
            // both: 1 for the low shelf, -1 for the high shelf.
            const auto sg = s.type == 'L' ? 1.0 : -1.0;
            b[0] = a * ((a + 1) - sg * (a - 1) * c + beta);
            b[1] = sg * 2 * a * ((a - 1) - sg * (a + 1) * c);
            b[2] = a * ((a + 1) - sg * (a - 1) * c - beta);
            d[0] = (a + 1) + sg * (a - 1) * c + beta;
            d[1] = -sg * 2 * ((a - 1) + sg * (a + 1) * c);
            d[2] = (a + 1) + sg * (a - 1) * c - beta;
        }
        // The leading denominator coefficient d[0] need not be normalised to 1, since any common
        // scale cancels in the quotient.
        h *= (b[0] + z * (b[1] + z * b[2])) / (d[0] + z * (d[1] + z * d[2]));
    }
    return std::norm (h);
}

// Welch estimate with a Hann window; power per bin, normalised so white
// noise of variance v reads v in every bin.
std::vector<double> powerSpectrum (const std::vector<float>& x, int order)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    // The frame is twice the transform size because JUCE's transform works in place and needs the
    // extra room for complex output.
    std::vector<float> window ((size_t) size), frame ((size_t) (2 * size));
    double windowPower = 0.0;
    for (int i = 0; i < size; ++i)
    {
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) size);
        windowPower += (double) window[(size_t) i] * window[(size_t) i];
    }
    std::vector<double> power ((size_t) (size / 2 + 1), 0.0);
    int frames = 0;
    // Frames overlap by half, and a tail shorter than one frame is dropped. Input shorter than one
    // frame leaves frames at 0, and the final division then yields NaN.
    for (size_t start = 0; start + (size_t) size <= x.size(); start += (size_t) size / 2, ++frames)
    {
        // The previous transform left its results in this buffer, so the upper half must be zeroed
        // again along with the rest.
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x[start + (size_t) i] * window[(size_t) i];
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);
        // White noise of variance v has an expected squared magnitude of v times the sum of
        // squared window values, so this division makes it read v.
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) frame[k] * frame[k] / windowPower;
    }
    for (auto& p : power)
        p /= frames;
    return power;
}

// Triangular noise over (-A, A) has variance A * A / 6. Filtering multiplies that by the mean
// power gain between 0 and half the sample rate, averaged here at the midpoints of equal slices,
// and the root gives the level.
double expectedShapedRms (int ditherMode, double sampleRate)
{
    const int points = 8192;
    double sum = 0.0;
    for (int k = 0; k < points; ++k)
        sum += cascadePowerGain (ditherMode, (k + 0.5) / points * sampleRate / 2, sampleRate);
    return DitherOstrel::amplitudeForMode (ditherMode) / std::sqrt (6.0) * std::sqrt (sum / points);
}
} // namespace

TEST (DitherOstrel, PlainDitherStaysWithinOneStepAndIsTriangular)
{
    DitherOstrel dither;
    // A fixed seed repeats the same noise on every run, so the statistical tolerances below cannot
    // pass one time and fail the next.
    dither.random.setSeed (42);
    dither.prepare (48000.0, 512, 2);
    dither.mode = 1;
    const auto added = ditherOfSilence (dither, 1 << 18);

    for (const auto& channel : added)
    {
        std::array<int, 8> histogram {};
        double sum = 0.0;
        for (auto v : channel)
        {
            ASSERT_GT (v, -oneStep);
            ASSERT_LT (v, oneStep);
            sum += v;
            // Maps (-1, 1) steps to bins 0 to 7; a sample of 0 lands in bin 4. The clamp matters
            // because a value just under one step can round up to 8 in float.
            ++histogram[(size_t) juce::jlimit (0, 7, (int) std::floor ((v / oneStep + 1.0f) * 4.0f))];
        }
        // For independent samples the standard error of this mean is about 2.4e-8, so the limit is
        // roughly four of them.
        EXPECT_NEAR (sum / (double) channel.size(), 0.0, 1.0e-7);
        EXPECT_NEAR (rms (channel), oneStep / std::sqrt (6.0), 0.01 * oneStep / std::sqrt (6.0));

        // A triangle over (-1, 1) puts 1, 3, 5, 7, 7, 5, 3, 1 thirty-seconds in eight equal bins.
        const double shares[] = { 1, 3, 5, 7, 7, 5, 3, 1 };
        for (size_t bin = 0; bin < histogram.size(); ++bin)
            EXPECT_NEAR (histogram[bin] / (double) channel.size(), shares[bin] / 32.0, 0.003) << "bin " << bin;
    }
}

TEST (DitherOstrel, ShapedModesMatchTheirLevelAndSpectrum)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int ditherMode : { 2, 3 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, mode " + juce::String (ditherMode));
            DitherOstrel dither;
            dither.random.setSeed (7);
            dither.prepare (sampleRate, 512, 1);
            dither.mode = ditherMode;
            auto noise = ditherOfSilence (dither, 1 << 19)[0];
            noise.erase (noise.begin(), noise.begin() + 4096); // filter start-up

            const auto expectedRms = expectedShapedRms (ditherMode, sampleRate);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (noise)), juce::Decibels::gainToDecibels (expectedRms), 0.1);

            const int order = 12;
            const auto measured = powerSpectrum (noise, order);
            const auto binWidth = sampleRate / (1 << order);
            // Variance of the triangular noise before shaping, which the cascade's power gain then
            // scales bin by bin.
            const auto whiteVariance = std::pow (DitherOstrel::amplitudeForMode (ditherMode), 2.0) / 6.0;
            // Starts octaves at 125 Hz and doubles up to 8000 Hz; the next would reach 32000 Hz,
            // so the last band ends at 16000 Hz, below half of the lowest rate tested.
            for (double low = 125.0; low * 2.0 < 20000.0; low *= 2.0)
            {
                double measuredBand = 0.0, expectedBand = 0.0;
                // Bands are half open, so no bin counts twice. At 48000 Hz a bin is about 11.72 Hz
                // wide: the first octave takes bins 11 to 21 and the next begins at 22.
                for (auto k = (size_t) std::ceil (low / binWidth); (double) k * binWidth < 2.0 * low; ++k)
                {
                    measuredBand += measured[k];
                    expectedBand += whiteVariance * cascadePowerGain (ditherMode, (double) k * binWidth, sampleRate);
                }
                // Summing a whole octave before taking the ratio evens out the random scatter of
                // single bins.
                EXPECT_NEAR (10.0 * std::log10 (measuredBand / expectedBand), 0.0, 0.5) << "octave from " << low << " Hz";
            }
        }
    }
}

TEST (DitherOstrel, EveryModeStaysFiniteAndBoundedAtEveryRate)
{
    // At 22050 and 32000 Hz some stage frequencies of the reference table lie above half the
    // sample rate, so only finiteness and peak are checked here, not the spectrum.
    for (const auto sampleRate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const int ditherMode : { 0, 1, 2, 3 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, mode " + juce::String (ditherMode));
            DitherOstrel dither;
            dither.prepare (sampleRate, 512, 2);
            dither.mode = ditherMode;
            const auto added = ditherOfSilence (dither, (int) sampleRate * 5);
            for (const auto& channel : added)
            {
                float peak = 0.0f;
                for (auto v : channel)
                {
                    // Must come before the maximum: std::max(peak, NaN) returns peak, so a NaN
                    // would otherwise go unnoticed.
                    ASSERT_TRUE (std::isfinite (v));
                    peak = std::max (peak, std::abs (v));
                }
                EXPECT_LT (peak, 0.01f);
            }
        }
    }
}

TEST (DitherOstrel, OutputTrimFollowsOversamplingInEveryMode)
{
    struct Case
    {
        int mode;
        bool oversampling;
        float gain;
    };
    const Case cases[] = { { 0, false, 1.0f }, { 0, true, 0.99982733f }, { 1, true, 0.99982733f }, { 3, true, 0.99982733f } };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (testCase.mode) + (testCase.oversampling ? " oversampled" : ""));
        DitherOstrel dither;
        dither.prepare (48000.0, 256, 2);
        dither.mode = testCase.mode;
        dither.oversamplingOn = testCase.oversampling;
        juce::AudioBuffer<float> block (2, 256);
        // The channels are one sample apart in phase, so they hold different values and a mix-up
        // between them shows.
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i + c)));
        // process overwrites the block, so a copy of the input is kept for the comparison.
        const auto input = block;
        dither.process (juce::dsp::AudioBlock<float> (block));
        // Mode 0 adds no noise, so its output must equal the scaled input exactly; the other modes
        // need room for the noise itself.
        const auto tolerance = testCase.mode == 0 ? 0.0f : 2.0e-4f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (block.getSample (c, i), input.getSample (c, i) * testCase.gain, tolerance);
    }
}

TEST (DitherOstrel, ModeChangesSetAmplitudeAndCopyDesignsIntoTheSharedCoefficients)
{
    DitherOstrel dither;
    dither.prepare (48000.0, 64, 2);
    // Keeps the address of each stage's coefficient object after prepare. The loop below demands
    // the same addresses after every mode change, so new designs must be written into the existing
    // objects, not swapped in as new ones.
    std::vector<const void*> coefficientObjects;
    for (auto& filter : dither.shapingFilters)
        coefficientObjects.push_back (filter.state.get());

    // Mode 2 chosen before the first block: the first block already uses it.
    juce::AudioBuffer<float> block (2, 64);
    struct Step
    {
        int mode;
        float amplitude;
        // The mode whose designs the filters should hold after the step. Modes 1 and 0 do not
        // redesign, so they keep those of mode 3, and the last step checks that mode 2 is restored
        // after them.
        int designedMode;
    };
    const Step steps[] = { { 2, 7.236858e-05f, 2 }, { 3, 0.00012504031f, 3 }, { 1, oneStep, 3 }, { 0, 0.0f, 3 }, { 2, 7.236858e-05f, 2 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE ("mode " + juce::String (step.mode));
        dither.mode = step.mode;
        block.clear();
        dither.process (juce::dsp::AudioBlock<float> (block));
        EXPECT_EQ (dither.lastMode, step.mode);
        EXPECT_EQ (dither.noiseAmplitude, step.amplitude);
        for (int stage = 0; stage < DitherOstrel::numShapingStages; ++stage)
        {
            EXPECT_EQ (dither.shapingFilters[(size_t) stage].state.get(), coefficientObjects[(size_t) stage]);
            const auto expected = juce::dsp::IIR::Coefficients<float> (DitherOstrel::designStage (stage, step.designedMode, 48000.0));
            const auto* actual = dither.shapingFilters[(size_t) stage].state->getRawCoefficients();
            // JUCE stores a second-order section as five values, with the leading denominator
            // coefficient divided out.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (actual[i], expected.coefficients[i]);
        }
    }
}

TEST (DitherOstrel, ModeChangesOnTheAudioThreadDoNotAllocate)
{
    DitherOstrel dither;
    dither.prepare (44100.0, 256, 2);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    // Created after prepare and the buffer, so their allocations fall outside the count and only
    // the processing loop is measured.
    AllocationCounter counter;
    // Neighbouring entries differ, so the mode keeps changing from block to block, including
    // returns from the unshaped modes to shaped ones.
    for (const int ditherMode : { 2, 3, 1, 0, 3, 2 })
    {
        dither.mode = ditherMode;
        dither.process (juce::dsp::AudioBlock<float> (block));
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (DitherOstrel, InstancesAreSeededApartAndTheSeedReproducesTheNoise)
{
    // An empty optional leaves the seed chosen at construction, which is how the test compares two
    // instances that were never seeded by hand.
    auto noiseOf = [] (std::optional<juce::int64> seed)
    {
        DitherOstrel dither;
        if (seed)
            dither.random.setSeed (*seed);
        dither.prepare (44100.0, 128, 1);
        dither.mode = 1;
        return ditherOfSilence (dither, 128, 128)[0];
    };
    EXPECT_NE (noiseOf ({}), noiseOf ({}));
    EXPECT_EQ (noiseOf (99), noiseOf (99));
}

TEST (DitherOstrel, BlocksLongerThanPreparedAndMonoBlocksAreDitheredWhole)
{
    DitherOstrel dither;
    dither.prepare (48000.0, 100, 1);
    dither.mode = 1;
    // The block is two and a half times the prepared length. If only the first 100 samples were
    // dithered, 150 would stay silent.
    juce::AudioBuffer<float> block (1, 250);
    block.clear();
    dither.process (juce::dsp::AudioBlock<float> (block));
    int silent = 0;
    for (int i = 0; i < 250; ++i)
        silent += block.getSample (0, i) == 0.0f ? 1 : 0;
    // A random draw may happen to be exactly zero, so up to two silent samples are allowed.
    EXPECT_LT (silent, 3);
}

// With dither off the block keeps every value (NaN stays NaN), trimmed when oversampled.
TEST (DitherOstrel, OffKeepsEverySampleValue)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto tiny = std::numeric_limits<float>::denorm_min();
    const float specials[] { 0.0f, -0.0f, tiny, -tiny, 1.0f, -0.7f, nan, infinity, -infinity, 1.0e-30f };
    for (const bool oversampling : { false, true })
    {
        DitherOstrel dither;
        dither.prepare (48000.0, 64, 2);
        dither.mode = 0;
        dither.oversamplingOn = oversampling;
        // Longer than the 64 samples prepared, so the values must also survive past that length.
        juce::AudioBuffer<float> block (2, 150);
        juce::Random random (3);
        // Every third sample is a special value and the rest are noisy sine. The list is shifted
        // by one between channels: at sample 18, channel 0 gets NaN and channel 1 gets infinity.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 150; ++i)
                block.setSample (c, i, i % 3 == 0 ? specials[(size_t) ((i / 3 + c) % 10)] : std::sin (0.3f * (float) i) * (random.nextFloat() - 0.5f));
        const auto input = block;
        dither.process (juce::dsp::AudioBlock<float> (block));

        const auto trim = oversampling ? 0.99982733f : 1.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 150; ++i)
            {
                // The smallest denormal times the trim rounds back to itself, so an output flushed
                // to zero would not match.
                const auto expected = input.getSample (c, i) * trim;
                const auto actual = block.getSample (c, i);
                // NaN never compares equal, even to itself, so it needs its own check.
                if (std::isnan (expected))
                    ASSERT_TRUE (std::isnan (actual)) << c << ", " << i;
                else
                    ASSERT_EQ (actual, expected) << c << ", " << i;
            }
    }
}
