/*
 * Tests an effect stage that filters and compresses a copy of its input, the path, and mixes it
 * with the input delayed by the filter's latency. Most tests call prepare, set the public
 * parameters, send a whole signal through runBlocks and then examine the mixed output, the path or
 * both. Expected values come from fixed tables, from the input itself or from a filter formula
 * evaluated in double. Others look at single parts directly: the choice of impulse response, the
 * convolver, the gain law and heap use.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include <complex>

#include "AllocationCounter.h"
#include "dsp/Push.h"

namespace
{
constexpr int blockSize = 512;

juce::AudioBuffer<float> sine (int channels, int numSamples, double hz, double sampleRate, float level)
{
    juce::AudioBuffer<float> signal (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (c, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));
    return signal;
}

// Runs the stage over a whole signal in blocks; collects the path (the wet
// buffer after each block) beside the output.
struct Run
{
    juce::AudioBuffer<float> output;
    juce::AudioBuffer<float> path;
};

Run runBlocks (Push& push, const juce::AudioBuffer<float>& input)
{
    // The output starts as a copy of the input, since the stage processes in place.
    Run run { input, juce::AudioBuffer<float> (input.getNumChannels(), input.getNumSamples()) };
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, input.getNumSamples() - start);
        push.process (juce::dsp::AudioBlock<float> (run.output).getSubBlock ((size_t) start, (size_t) n));
        // The next block overwrites the wet buffer, so it is saved right after each call. It is
        // read from index 0 and holds n valid samples, fewer than blockSize at a shorter end.
        for (int c = 0; c < input.getNumChannels(); ++c)
            run.path.copyFrom (c, start, push.wetBuffer, c, 0, n);
    }
    return run;
}

// Level in dB of one frequency in a signal, by correlation.
double toneLevelDb (const float* x, int numSamples, double hz, double sampleRate)
{
    std::complex<double> sum;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);
    // A sine of amplitude A adds up to A * numSamples / 2, hence the factor 2 / numSamples: 0.01
    // reads as -40 dB. This is exact over whole periods, which one second holds for any whole
    // number of Hz. Silence reads as -400.
    return juce::Decibels::gainToDecibels (2.0 * std::abs (sum) / numSamples, -400.0);
}

// The stage's high shelf (3241 Hz, Q 0.7071, -14.8 dB) by the cookbook, in double.
double shelfDb (double hz, double sampleRate)
{
    // The square root of the linear gain: the shelf ends at a * a = 10^(-14.8 / 20) = 0.18 for
    // high frequencies and at 1 for low ones.
    const auto a = std::pow (10.0, -14.8 / 40.0);
    const auto w = 2.0 * juce::MathConstants<double>::pi * 3241.0 / sampleRate;
    const auto c = std::cos (w), beta = std::sin (w) * std::sqrt (a) / 0.7071;
    const double b[] = { a * ((a + 1) + (a - 1) * c + beta), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - beta) };
    const double d[] = { (a + 1) - (a - 1) * c + beta, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - beta };
    // One sample of delay at this frequency, so the nested products below evaluate both
    // polynomials on the unit circle. The coefficients need no division by d[0], as it cancels in
    // the ratio.
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sampleRate);
    return 20.0 * std::log10 (std::abs ((b[0] + z * (b[1] + z * b[2])) / (d[0] + z * (d[1] + z * d[2]))));
}
} // namespace

TEST (Push, LatencyAndResponseFollowTheBaseRate)
{
    struct Case
    {
        double sampleRate;
        size_t taps;
        float latency;
    };
    // The latency is half the tap count rounded down, the centre of the response: 473 gives 236,
    // 1029 gives 514.
    const Case cases[] = { { 44100, 473, 236 }, { 48000, 473, 236 }, { 88200, 473, 236 },
                           { 96000, 515, 257 }, { 176400, 945, 472 }, { 192000, 1029, 514 } };
    for (const auto& testCase : cases)
    {
        Push push;
        push.prepare (testCase.sampleRate, blockSize, 2);
        EXPECT_EQ (push.currentImpulseResponse.size(), testCase.taps) << testCase.sampleRate;
        EXPECT_EQ (push.latencySamples, testCase.latency) << testCase.sampleRate;
    }
}

// One stage goes through all steps, because the result for 32000 Hz depends on what came before:
// response 1 from construction at first, response 3 after 96000 Hz. The latency goes along with
// the response, from 0 before any preparation to 236 even where the response stays the same.
// Responses 0 and 1 share that latency, so the response is compared as well.
TEST (Push, AnUnlistedRateKeepsTheResponseInUse)
{
    Push push;
    EXPECT_EQ (push.latencySamples, 0.0f);
    EXPECT_EQ (push.currentImpulseResponse, push.impulseResponses[1]);

    struct Step
    {
        double sampleRate;
        float latency;
        size_t response;
    };
    const Step steps[] = { { 32000, 236, 1 }, { 96000, 257, 3 }, { 32000, 257, 3 }, { 44100, 236, 0 } };
    for (const auto& step : steps)
    {
        push.prepare (step.sampleRate, blockSize, 2);
        EXPECT_EQ (push.latencySamples, step.latency) << step.sampleRate;
        EXPECT_EQ (push.currentImpulseResponse, push.impulseResponses[step.response]) << step.sampleRate;
    }
}

TEST (Push, TheFirstBlockAfterPreparationIsFiltered)
{
    Push push;
    // The same stage is prepared again for each rate, so a remainder of the previous rate's
    // impulse or taps would show in the first block.
    for (const auto sampleRate : { 48000.0, 96000.0, 44100.0 })
    {
        push.prepare (sampleRate, blockSize, 2);
        juce::AudioBuffer<float> impulse (2, blockSize);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        // Calls the convolver directly, so neither the compressors nor the mix alter the impulse
        // response.
        push.convolver.process (impulse.getWritePointer (0), impulse.getWritePointer (1), blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                // 473 taps end inside the block and must be followed by zeros; of the 515 taps at
                // 96000 Hz the first 512 are compared.
                const auto expected = i < (int) push.currentImpulseResponse.size() ? push.currentImpulseResponse[(size_t) i] : 0.0f;
                ASSERT_NEAR (impulse.getSample (c, i), expected, 1.0e-6f) << sampleRate << " Hz, channel " << c << ", sample " << i;
            }
    }
}

TEST (Push, WeightZeroPassesTheInputDelayedByTheLatencyExactly)
{
    struct Case
    {
        double sampleRate;
        int channels;
        int latency;
    };
    const Case cases[] = { { 48000, 2, 236 }, { 48000, 1, 236 }, { 44100, 2, 236 }, { 96000, 2, 257 }, { 192000, 1, 514 } };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (juce::String (testCase.sampleRate) + " Hz, " + juce::String (testCase.channels) + " channels");
        Push push;
        push.prepare (testCase.sampleRate, blockSize, testCase.channels);
        push.amount = 0.0f;
        const auto input = noise (testCase.channels, 8 * blockSize, 3, 0.9f);
        const auto run = runBlocks (push, input);
        ASSERT_EQ ((int) push.latencySamples, testCase.latency);
        for (int c = 0; c < testCase.channels; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto expected = i < testCase.latency ? 0.0f : input.getSample (c, i - testCase.latency);
                // Equality without tolerance: at amount 0 the path must add nothing at all, and
                // the dry signal must be moved by whole samples, not interpolated. Before the
                // latency has passed, the output is zero.
                ASSERT_EQ (run.output.getSample (c, i), expected) << "channel " << c << ", sample " << i;
            }
    }
}

TEST (Push, PathGainFollowsTheWeightLaw)
{
    struct Case
    {
        float amount, gain;
    };
    // The values lie on two straight lines: 0.01 per unit up to 1, then on to 0.2308 at 26. For
    // 2.6 that is 0.01 + 1.6 * 0.2208 / 25 = 0.02413. Amounts outside 0 to 26 and NaN give 0 and
    // are not clamped to the nearest end.
    const Case cases[] = { { 0.0f, 0.0f },   { 0.5f, 0.005f },  { 1.0f, 0.01f },         { 2.6f, 0.02413f },
                           { 26.0f, 0.2308f }, { -0.1f, 0.0f }, { 26.01f, 0.0f },        { std::nanf (""), 0.0f } };
    for (const auto& testCase : cases)
        EXPECT_NEAR (Push::pathGain (testCase.amount), testCase.gain, 2.0e-6f) << testCase.amount;
}

TEST (Push, ThePathIsAddedToOrReplacesTheDelayedDry)
{
    for (const bool replaceDry : { false, true })
    {
        SCOPED_TRACE (replaceDry ? "replacing" : "adding");
        Push push;
        push.prepare (48000.0, blockSize, 2);
        push.amount = 26.0f;
        push.replaceDry = replaceDry;
        const auto input = noise (2, 8 * blockSize, 11, 0.5f);
        const auto run = runBlocks (push, input);
        const auto latency = (int) push.latencySamples;
        double pathEnergy = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = latency; i < input.getNumSamples(); ++i)
            {
                const auto dry = replaceDry ? 0.0f : input.getSample (c, i - latency);
                const auto wet = run.path.getSample (c, i);
                // The wet value is the stage's own, so this checks the mix and the alignment of
                // the dry signal, not the filtering. 0.2308 is the path gain for 26.
                ASSERT_NEAR (run.output.getSample (c, i), dry + 0.2308f * wet, 1.0e-6f);
                pathEnergy += (double) wet * wet;
            }
        // With a silent path the comparison above would hold whatever gain was applied.
        EXPECT_GT (pathEnergy, 1.0);
    }
}

TEST (Push, ThePathIsBandPassedAndShelved)
{
    // A quiet tone: the downward compressor stays out, the upward one sits at
    // its range, and the saturation is linear, so level ratios between tones
    // come from the band-pass and the shelf alone.
    const auto sampleRate = 48000.0;
    const double bandPassDb[][2] = { { 100, -22.1 }, { 300, -3.0 }, { 1000, -0.5 }, { 3000, -4.2 }, { 8000, -32.8 } };
    std::vector<double> levels;
    for (const auto& row : bandPassDb)
    {
        Push push;
        push.prepare (sampleRate, blockSize, 1);
        push.upRelease = 0.05f;
        push.amount = 26.0f;
        const auto length = (int) sampleRate * 2;
        const auto run = runBlocks (push, sine (1, length, row[0], sampleRate, 0.01f));
        // Only the second of the two seconds is measured, after filters and compressors have had
        // time to settle.
        const auto tail = (int) sampleRate;
        levels.push_back (toneLevelDb (run.path.getReadPointer (0, length - tail), tail, row[0], sampleRate));
    }
    // The path's overall gain is unknown to the test, so it is taken from the 1000 Hz tone by
    // subtracting what the table and the shelf predict there. That row then matches by
    // construction, and the other four are the real checks.
    const auto reference = levels[2] - bandPassDb[2][1] - shelfDb (1000, sampleRate);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto hz = bandPassDb[i][0];
        EXPECT_NEAR (levels[i] - reference, bandPassDb[i][1] + shelfDb (hz, sampleRate), 0.6) << hz << " Hz";
    }
}

TEST (Push, StereoWidthSetsWhatThePathCarries)
{
    struct Case
    {
        float width;
        float leftLevel, rightLevel;
        bool pathSilent[2];
        bool channelsEqual;
    };
    const Case cases[] = {
        { 100.0f, 0.3f, 0.0f, { false, true }, false }, // left and right pass as they are
        { 0.0f, 0.3f, -0.3f, { true, true }, true },    // pure side: twice the mid is silence
        { 0.0f, 0.3f, 0.0f, { false, false }, true },   // both carry twice the mid
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE ("width " + juce::String (testCase.width) + ", right " + juce::String (testCase.rightLevel));
        Push push;
        push.prepare (48000.0, blockSize, 2);
        push.amount = 26.0f;
        push.stereoWidthPercent = testCase.width;
        // Full scale in both channels first; the gains below then set the levels, so the two sides
        // are exact opposites in the second case.
        auto input = sine (2, 8 * blockSize, 440.0, 48000.0, 1.0f);
        input.applyGain (0, 0, input.getNumSamples(), testCase.leftLevel);
        input.applyGain (1, 0, input.getNumSamples(), testCase.rightLevel);
        const auto run = runBlocks (push, input);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (run.path.getMagnitude (c, 0, input.getNumSamples()) == 0.0f, testCase.pathSilent[c]) << "channel " << c;
        if (testCase.channelsEqual)
        {
            // Compared sample by sample without tolerance: the same signal on both sides has to
            // get the same gain at every sample.
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (run.path.getSample (0, i), run.path.getSample (1, i)) << i;
        }
    }
}

TEST (Push, NotANumberInTheInputDoesNotReachThePath)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " channels");
        Push push;
        push.prepare (48000.0, blockSize, channels);
        push.amount = 26.0f;
        auto input = noise (channels, 8 * blockSize, 5, 0.5f);
        for (int c = 0; c < channels; ++c)
            for (int i = blockSize; i < 2 * blockSize; i += 7)
                input.setSample (c, i, std::numeric_limits<float>::quiet_NaN());
        const auto run = runBlocks (push, input);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (run.path.getSample (c, i))) << "channel " << c << ", sample " << i;
        // Finite values could also come from a path that went mute for good. 473 taps carry sample
        // 1023 no further than 1495, and this block starts at 1536, so the path must be sounding
        // again.
        EXPECT_GT (run.path.getMagnitude (0, 3 * blockSize, blockSize), 0.0f);
    }
}

TEST (Push, ProcessingDoesNotAllocate)
{
    Push push;
    push.prepare (48000.0, blockSize, 2);
    push.amount = 26.0f;
    auto input = noise (2, blockSize, 2, 0.5f);
    // Counting starts after everything has been set up, so only the calls to process are measured.
    AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
        push.process (juce::dsp::AudioBlock<float> (input));
    EXPECT_EQ (counter.count(), 0);
}
