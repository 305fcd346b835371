/*
 * Runs impulses, sines, noise and silence through a LimitingOstrel and checks its delay, clipping,
 * divisors, fades, drive readout and allocations. Except for the unprepared case, a test sets the
 * limiter's public fields, calls setContext and then reset, and processes a buffer in place;
 * prepareIdle bundles those calls with thresholds too high to reduce. Order matters: a field set
 * before preparation holds from the first sample, while a bypass flag or pad changed afterwards
 * starts a fade or glide, which some tests use on purpose. Where output is compared with delayed
 * input, the samples before the delay has passed are skipped.
 */
#include "dsp/LimitingOstrel.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// A main limiter whose gain computers never reduce: only delays, clip path and blend act.
void prepareIdle (LimitingOstrel& limiter, double sampleRate, int channels, int blockSize = 512)
{
    // Both thresholds sit far above the test signals, so neither stage turns anything down. A test
    // that wants the first stage to work must set its threshold after this call, since the value
    // is overwritten here.
    limiter.gainComputer.thresholdDb = 100.0;
    limiter.preCompressor.thresholdDb = 100.0;
    juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
    // Fields set before these two calls count as settled: a pad of 8 set earlier delays the first
    // block in full, without a glide.
    limiter.setContext (spec, false);
    limiter.reset();
}

// Feeds the buffer through in order and overwrites it with the output. The last piece is whatever
// remains: 300 samples in blocks of 64 make four full pieces and one of 44. A readout buffer, if
// given, must be at least as long as the audio buffer.
void runBlocks (LimitingOstrel& limiter, juce::AudioBuffer<float>& buffer, int blockSize = 512, juce::AudioBuffer<float>* gainReduction = nullptr)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, buffer.getNumSamples() - start);
        juce::dsp::AudioBlock<float> block (buffer);
        auto piece = block.getSubBlock ((size_t) start, (size_t) length);
        if (gainReduction != nullptr)
        {
            // This buffer refers to gainReduction's own memory from start onwards and copies
            // nothing, so the divisors land at the same index as the samples they belong to.
            juce::AudioBuffer<float> readout (gainReduction->getArrayOfWritePointers(), gainReduction->getNumChannels(), start, length);
            limiter.process (piece, &readout);
        }
        else
        {
            limiter.process (piece);
        }
    }
}

juce::AudioBuffer<float> impulse (int channels, int length, int at, float value)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // A new AudioBuffer holds undefined samples, so the silence around the impulse has to be
    // written.
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample (ch, at, value);
    return buffer;
}

juce::AudioBuffer<float> sine (int channels, int length, double cyclesPerSample, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * cyclesPerSample * i + ch));
    return buffer;
}

// Returns the earliest index among equal peaks, because only a strictly larger magnitude replaces
// the best, and 0 for a silent channel.
int loudestIndex (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}

// Rises from 0 to 1 with level ends: 0.25 gives 0.0625 x 2.5 = 0.15625 and 0.5 gives 0.5. The
// input is not clamped, so callers must keep u between 0 and 1.
float smoothstep (float u)
{
    return u * u * (3.0f - 2.0f * u);
}
} // namespace

struct LatencyCase
{
    // The counts are in samples, and expected is the sum of the three delays: 15 + 8 + 17 = 40.
    int lookAhead, pad, firstStageLookAhead;
    bool firstStageBypassed;
    int expected;
};

class LimiterLatency : public ::testing::TestWithParam<LatencyCase> {};

// The main signal is delayed by look-ahead, pad and the first stage's look-ahead, bypassed or not.
TEST_P (LimiterLatency, DelaysTheSignalByItsParts)
{
    const auto p = GetParam();
    for (const auto channels : { 1, 2 })
    {
        LimitingOstrel limiter;
        limiter.lookAheadSamples = p.lookAhead;
        limiter.latencyPadSamples = p.pad;
        // The clip detector's own delay would be 14 samples at 48 kHz. Switched off, its divisors
        // line up with the main signal.
        limiter.clipDetectorOffset = false;
        limiter.preCompressor.lookAheadSamples = p.firstStageLookAhead;
        limiter.preCompressorBypassed = p.firstStageBypassed;
        prepareIdle (limiter, 48000.0, channels);
        // A height of 0.5 stays below full scale, so the clip path divides by 1 and the impulse
        // must keep its height and only move in time.
        auto buffer = impulse (channels, 2048, 100, 0.5f);
        runBlocks (limiter, buffer);
        for (int ch = 0; ch < channels; ++ch)
        {
            EXPECT_EQ (loudestIndex (buffer, ch), 100 + p.expected) << channels << " channels";
            EXPECT_NEAR (buffer.getSample (ch, 100 + p.expected), 0.5f, 1.0e-6f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Parts, LimiterLatency, ::testing::Values (
    LatencyCase { 0, 0, 0, true, 0 },
    LatencyCase { 15, 0, 0, true, 15 },
    LatencyCase { 15, 8, 0, true, 23 },
    LatencyCase { 15, 8, 17, true, 40 },
    LatencyCase { 15, 8, 17, false, 40 },
    LatencyCase { 0, 0, 17, false, 17 }));

class TruePeakLatency : public ::testing::TestWithParam<double> {};

// The look-ahead counts samples at the host rate although the limiter's context runs at four times
// that rate, so it adds to the latency unscaled: at 44.1 kHz it is int(44.1) = 44 samples.
TEST_P (TruePeakLatency, IsItsDetectionLatencyPlusItsLookAhead)
{
    const auto rate = GetParam();
    LimitingOstrel limiter;
    limiter.lookAheadSamples = (int) (0.001 * rate);
    juce::dsp::ProcessSpec spec { rate, 512, 2 };
    limiter.setContext (spec, true);
    limiter.reset();
    const auto latency = LimitingOstrel::truePeakDetectionLatency;
    EXPECT_EQ (limiter.spec.sampleRate, 4.0 * rate);

    auto buffer = impulse (2, 4096, 100, 0.5f);
    runBlocks (limiter, buffer);
    const auto expected = 100 + latency + limiter.lookAheadSamples;
    EXPECT_EQ (loudestIndex (buffer, 0), expected);
    EXPECT_NEAR (buffer.getSample (1, expected), 0.5f, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Rates, TruePeakLatency, ::testing::Values (44100.0, 48000.0, 96000.0));

class LimiterClipPath : public ::testing::TestWithParam<float> {};

// With the gain computer idle either path hard-clips the delayed input at full scale.
TEST_P (LimiterClipPath, HardClipsTheDelayedInput)
{
    LimitingOstrel limiter;
    limiter.lookAheadSamples = 10;
    limiter.clipDetectorOffset = false;
    // 0 and 1 are the two ends of the blend, so each path is tested without a share of the other.
    limiter.clipPathBlend = GetParam();
    prepareIdle (limiter, 48000.0, 2);
    // A crest of 2.5 must come out as 1 and a sample of 0.5 as 0.5. The input is kept apart
    // because process overwrites its block, and the comparison starts at sample 10, where the
    // first delayed input sample leaves.
    const auto input = sine (2, 2048, 0.01, 2.5f);
    auto buffer = input;
    runBlocks (limiter, buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 10; i < 2048; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), juce::jlimit (-1.0f, 1.0f, input.getSample (ch, i - 10)), 1.0e-6f) << i;
}

INSTANTIATE_TEST_SUITE_P (Blends, LimiterClipPath, ::testing::Values (0.0f, 1.0f));

// The clip detector's extra delay is int(fs / 44100 x 13) samples: 26 at 88.2 kHz.
TEST (Limiter, ClipDetectorOffsetDelaysTheClipCopy)
{
    for (const auto offset : { false, true })
    {
        LimitingOstrel limiter;
        limiter.lookAheadSamples = 5;
        limiter.clipDetectorOffset = offset;
        limiter.clipPathBlend = 1.0f;
        prepareIdle (limiter, 88200.0, 1);
        auto buffer = impulse (1, 512, 100, 2.0f);
        juce::AudioBuffer<float> readout (1, 512);
        runBlocks (limiter, buffer, 512, &readout);
        // The impulse of 2 leaves at 100 + 5. Without the offset its divisor of 2 meets it there
        // and gives 1; with the offset the divisor is still under way and the impulse passes at 2.
        EXPECT_FLOAT_EQ (buffer.getSample (0, 105), offset ? 2.0f : 1.0f);
        // With the offset the divisor of 2 turns up at 131, where only silence is left to divide;
        // without it the readout there is 1.
        EXPECT_FLOAT_EQ (readout.getSample (0, 105 + 26), offset ? 2.0f : 1.0f);
    }
}

// With blend 0 and no detector offset the compressor-and-clip path holds full scale
// whatever the gain computer does.
TEST (Limiter, CompressorAndClipPathHoldsFullScale)
{
    LimitingOstrel limiter;
    limiter.lookAheadSamples = 14;
    limiter.clipDetectorOffset = false;
    auto& g = limiter.gainComputer;
    g.attackTime = 0.00586;
    g.releaseTime = 0.0888;
    g.ratio = 91.75;
    g.kneeDb = 1.0;
    g.linearEnvelopeMix = 0.25f;
    g.overTiming = true;
    juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    limiter.setContext (spec, false);
    limiter.reset();
    auto buffer = noise (2, 48000, 21, 6.0f);
    runBlocks (limiter, buffer);
    // Without a channel argument getMagnitude takes the peak over both channels. The bound has no
    // tolerance, even while the gain computer's divisor moves.
    EXPECT_LE (buffer.getMagnitude (0, 48000), 1.0f);
}

// blend goes to clipPathBlend and link to stereoLink, where 0 leaves the channels independent and
// 1 ties them fully.
struct AmplifyCase
{
    float blend, link;
};

class LimiterNeverAmplifies : public ::testing::TestWithParam<AmplifyCase> {};

// The final divisor is at least 1 and is what the readout receives, although the
// gain computer's linear envelope starts from 0 and hands out boosting divisors.
TEST_P (LimiterNeverAmplifies, DividesByTheReadoutDivisorOfAtLeastOne)
{
    const auto p = GetParam();
    LimitingOstrel limiter;
    limiter.lookAheadSamples = 7;
    limiter.clipDetectorOffset = false;
    limiter.clipPathBlend = p.blend;
    limiter.stereoLink = p.link;
    limiter.gainComputer.thresholdDb = -6.0;
    // The linear share brings in the envelope that starts from 0, so early divisors would boost
    // the signal if the floor of 1 did not hold.
    limiter.gainComputer.linearEnvelopeMix = 0.5f;
    juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    limiter.setContext (spec, false);
    limiter.reset();
    const auto input = noise (2, 4096, 23, 2.0f);
    auto buffer = input;
    juce::AudioBuffer<float> readout (3, 4096);
    runBlocks (limiter, buffer, 512, &readout);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 7; i < 4096; ++i)
        {
            const auto divisor = readout.getSample (ch, i);
            ASSERT_GE (divisor, 1.0f);
            // Dividing the delayed input by the readout must reproduce the output, which ties the
            // readout to the divisor really applied: an input of 1.5 with a divisor of 1.2 leaves
            // as 1.25.
            ASSERT_FLOAT_EQ (buffer.getSample (ch, i), input.getSample (ch, i - 7) / divisor);
        }
    // Full linking gives both channels the very same divisor, so this comparison is exact and
    // holds from the first sample.
    if (p.link == 1.0f)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (readout.getSample (0, i), readout.getSample (1, i));
}

INSTANTIATE_TEST_SUITE_P (Settings, LimiterNeverAmplifies, ::testing::Values (
    AmplifyCase { 0.0f, 0.0f }, AmplifyCase { 0.5f, 0.0f }, AmplifyCase { 1.0f, 1.0f }, AmplifyCase { 0.3f, 1.0f }));

// Channel 0 swings to 2 and channel 1 is scaled down to 0.5, below full scale. The loud channel's
// divisor reaches 2 at its crest, while a maximum of exactly 1 on the quiet one shows that its
// neighbour's overshoot does not turn it down.
TEST (Limiter, UnlinkedQuietChannelIsNotReduced)
{
    LimitingOstrel limiter;
    limiter.clipDetectorOffset = false;
    limiter.clipPathBlend = 1.0f;
    prepareIdle (limiter, 48000.0, 2);
    auto buffer = sine (2, 512, 0.01, 2.0f);
    juce::FloatVectorOperations::multiply (buffer.getWritePointer (1), 0.25f, 512);
    juce::AudioBuffer<float> readout (2, 512);
    runBlocks (limiter, buffer, 512, &readout);
    EXPECT_GT (readout.getMagnitude (0, 0, 512), 1.9f);
    EXPECT_EQ (readout.getMagnitude (1, 0, 512), 1.0f);
}

// engage picks the direction, and mixAfterBlocks lists the dry share expected after each block: 1
// is fully bypassed, 0 fully compressed.
struct FadeCase
{
    bool engage;
    std::vector<float> mixAfterBlocks; // blocks of 480 samples at 48 kHz
};

class LimiterFirstStageFade : public ::testing::TestWithParam<FadeCase> {};

// Engaging crossfades over 0.04 s (1920 samples), bypassing over 0.014 s (672), by smoothstep.
TEST_P (LimiterFirstStageFade, MovesTheMixBySmoothstep)
{
    const auto p = GetParam();
    LimitingOstrel limiter;
    // Prepared in the opposite state and switched only afterwards, because the fade starts when
    // process meets a changed flag. Set before preparation, the new flag would simply be the
    // starting state.
    limiter.preCompressorBypassed = p.engage;
    prepareIdle (limiter, 48000.0, 2, 480);
    limiter.preCompressorBypassed = ! p.engage;
    auto buffer = noise (2, 480 * (int) p.mixAfterBlocks.size(), 29, 0.5f);
    for (size_t b = 0; b < p.mixAfterBlocks.size(); ++b)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto piece = block.getSubBlock (b * 480, 480);
        limiter.process (piece);
        // One block is a quarter of the engaging fade, so the mix goes from 1 through 0.84375, 0.5
        // and 0.15625 to 0. The bypassing fade ends inside the second block. The last blocks check
        // that the mix then stays put.
        EXPECT_NEAR (limiter.preCompressorMix, p.mixAfterBlocks[b], 1.0e-5f) << "block " << b;
    }
    EXPECT_EQ (limiter.fadeSteps, 0);
}

INSTANTIATE_TEST_SUITE_P (Directions, LimiterFirstStageFade, ::testing::Values (
    FadeCase { true, { 1.0f - smoothstep (0.25f), 1.0f - smoothstep (0.5f), 1.0f - smoothstep (0.75f), 0.0f, 0.0f } },
    FadeCase { false, { smoothstep (480.0f / 672.0f), 1.0f, 1.0f } }));

// The audio crossfades from the dry to the compressed signal along the same curve.
TEST (Limiter, EngagingCrossfadesDryIntoTheCompressedSignal)
{
    LimitingOstrel limiter;
    prepareIdle (limiter, 48000.0, 1, 480);
    auto& first = limiter.preCompressor;
    // Set after prepareIdle, which has put this threshold at 100 dB.
    first.thresholdDb = -20.0;
    first.ratio = 10.0;
    first.kneeDb = 0.0;
    // With no attack time and no adaptive attack the full reduction applies from the first sample,
    // so the wet level is constant and only the crossfade moves.
    first.attackTime = 0.0;
    first.adaptiveAttack = false;
    limiter.preCompressorBypassed = false;

    juce::AudioBuffer<float> buffer (1, 480);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 480);
    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (block);

    // 0.5 is -6.02 dB, 13.98 dB above the threshold. A ratio of 10 takes away nine tenths of that,
    // 12.58 dB, so the wet sample is 0.5 / 4.257 = 0.117.
    const auto level = 20.0 * std::log10 (0.5);
    const auto wet = 0.5f / (float) std::pow (10.0, 0.9 * (level + 20.0) / 20.0);
    for (int i = 0; i < 480; i += 53)
    {
        // The mix takes its step before it is applied, hence i + 1: sample 0 is already 1/1920
        // into the fade.
        const auto m = 1.0f - smoothstep ((float) (i + 1) / 1920.0f);
        EXPECT_NEAR (buffer.getSample (0, i), wet * (1.0f - m) + 0.5f * m, 1.0e-5f) << i;
    }
}

// The first block leaves the mix at 0.84375. Bypassing again before the fade has ended puts it
// back to 1 within the next block, and fadeSteps must end at 0 so that no bypassing fade follows.
TEST (Limiter, ReversingAFadeJumpsBackWithoutASecondFade)
{
    LimitingOstrel limiter;
    prepareIdle (limiter, 48000.0, 2, 480);
    limiter.preCompressor.lookAheadSamples = 12;
    limiter.preCompressorBypassed = false;
    auto buffer = noise (2, 480, 31, 0.5f);
    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (block);
    EXPECT_NEAR (limiter.preCompressorMix, 1.0f - smoothstep (0.25f), 1.0e-5f);

    limiter.preCompressorBypassed = true;
    limiter.process (block);
    EXPECT_EQ (limiter.preCompressorMix, 1.0f);
    limiter.process (block);
    EXPECT_EQ (limiter.preCompressorMix, 1.0f);
    EXPECT_EQ (limiter.fadeSteps, 0);
}

// A new pad target is reached by gliding 64 samples in 0.045 s; afterwards the
// whole pad delays the signal.
TEST (Limiter, PadDelayGlidesToItsTarget)
{
    LimitingOstrel limiter;
    limiter.clipDetectorOffset = false;
    prepareIdle (limiter, 48000.0, 2);
    limiter.latencyPadSamples = 64;
    // 64 samples over 2160 is 0.0296 per sample, about 15.17 per block: four blocks reach 60.7 and
    // the fifth stops at 64 instead of running past it.
    const auto step = 64.0 / (0.045 * 48000.0);
    auto buffer = noise (2, 512, 37, 0.5f);
    for (int b = 1; b <= 6; ++b)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        limiter.process (block);
        EXPECT_NEAR (limiter.currentPadDelay, std::min (64.0, b * 512 * step), 2.0e-3) << "block " << b;
    }

    auto probe = impulse (2, 512, 100, 0.5f);
    runBlocks (limiter, probe);
    EXPECT_EQ (loudestIndex (probe, 1), 164);

    // Unlike the pad, a changed look-ahead takes effect at once, without a glide or a new
    // preparation: 100 + 64 + 10 = 174.
    limiter.lookAheadSamples = 10;
    auto next = impulse (2, 512, 100, 0.5f);
    runBlocks (limiter, next);
    EXPECT_EQ (loudestIndex (next, 0), 174);
}

class LimiterDrive : public ::testing::TestWithParam<int> {};

// An overshoot feeds the drive sums in mono as in stereo; drive jumps to their total.
TEST_P (LimiterDrive, OvershootFeedsTheDriveReadout)
{
    const auto channels = GetParam();
    LimitingOstrel limiter;
    limiter.clipDetectorOffset = false;
    limiter.clipPathBlend = 1.0f;
    prepareIdle (limiter, 48000.0, channels);
    auto buffer = sine (channels, 512, 0.01, 2.0f);
    // The sine helper shifts channel 1 by a radian, so it is overwritten with channel 0 to give
    // both the same overshoots.
    if (channels == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (block);

    EXPECT_GT (limiter.driveSums[0], 10.0f);
    EXPECT_GT (limiter.driveSums[1], 10.0f);
    // The bound allows 0.1 per sample, 51.2 for the whole block.
    EXPECT_LE (limiter.driveSums[1], 0.1f * 512);
    EXPECT_FLOAT_EQ (limiter.drive, limiter.driveSums[0] + limiter.driveSums[1]);
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, LimiterDrive, ::testing::Values (1, 2));

// The same noise is played once in mono and once copied to two channels, and the drive must not
// depend on the channel count. It is checked to be above 0 first, since two idle readouts would
// agree as well.
TEST (Limiter, DriveMatchesBetweenMonoAndIdenticalStereo)
{
    float drives[2] {};
    for (const auto channels : { 1, 2 })
    {
        LimitingOstrel limiter;
        limiter.clipPathBlend = 0.4f;
        prepareIdle (limiter, 48000.0, channels);
        auto buffer = noise (1, 4096, 41, 3.0f);
        juce::AudioBuffer<float> wide (channels, 4096);
        for (int ch = 0; ch < channels; ++ch)
            wide.copyFrom (ch, 0, buffer, 0, 0, 4096);
        runBlocks (limiter, wide);
        drives[channels - 1] = limiter.drive;
    }
    EXPECT_GT (drives[0], 0.0f);
    EXPECT_FLOAT_EQ (drives[0], drives[1]);
}

// Three stages build on one limiter: overload up to the cap, silence with the host running,
// silence with it stopped. The later ones compare with the values left by the stage before, so
// their order is fixed.
TEST (Limiter, DriveIsCappedAndDecaysWhileTheHostIsStopped)
{
    LimitingOstrel limiter;
    limiter.clipPathBlend = 1.0f;
    limiter.clipDetectorOffset = false;
    prepareIdle (limiter, 48000.0, 2);
    auto hot = sine (2, 512 * 40, 0.01, 4.0f);
    runBlocks (limiter, hot);
    EXPECT_FLOAT_EQ (limiter.drive, 1000.0f);
    // The sums may end slightly above the cap that holds for drive, hence the wider bound.
    EXPECT_LE (limiter.driveSums[0] + limiter.driveSums[1], 1000.5f);

    // Silence with the host running: the sums decay slowly and drive follows, never below them.
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    const auto sumsBefore = limiter.driveSums[0] + limiter.driveSums[1];
    runBlocks (limiter, silence, 480);
    const auto sumsRunning = limiter.driveSums[0] + limiter.driveSums[1];
    // The sums lose a factor of 0.99999 per sample, which is 0.953 over 4800 samples: 1000 would
    // become about 953.
    EXPECT_NEAR (sumsRunning, sumsBefore * std::pow (0.99999f, 4800.0f), 0.05f);
    EXPECT_GE (limiter.drive, sumsRunning);
    EXPECT_LE (limiter.drive, 1000.0f);

    // 0.1 s with the host stopped: sums and drive fall by a further factor of about 1/e.
    limiter.hostStopped = true;
    const auto driveRunning = limiter.drive;
    runBlocks (limiter, silence, 480);
    const auto sumsStopped = limiter.driveSums[0] + limiter.driveSums[1];
    // Both decays multiply: 0.953 x 0.368 = 0.351 of the sums remain after ten blocks of 480.
    EXPECT_NEAR (sumsStopped / sumsRunning, std::pow (0.99999f, 4800.0f) * std::exp (-1.0f), 1.0e-3f);
    EXPECT_LE (limiter.drive, driveRunning * std::exp (-1.0f) * 1.001f);
}

// The NaN enters at 5 and leaves at 5 + 3 = 8 as 1e-7. The other samples are checked too, because
// a NaN that got into a recursive envelope would stay there and spoil what follows.
TEST (Limiter, NaNLeavesAsATinyDelayedSample)
{
    LimitingOstrel limiter;
    limiter.lookAheadSamples = 3;
    limiter.clipDetectorOffset = false;
    prepareIdle (limiter, 48000.0, 2);
    auto buffer = impulse (2, 64, 5, std::numeric_limits<float>::quiet_NaN());
    runBlocks (limiter, buffer);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_FLOAT_EQ (buffer.getSample (ch, 8), 1.0e-7f);
        for (int i = 0; i < 64; ++i)
            ASSERT_FALSE (std::isnan (buffer.getSample (ch, i)));
    }
}

class LimiterLongBlock : public ::testing::TestWithParam<bool> {};

// A block longer than prepared is processed in pieces of the prepared size.
TEST_P (LimiterLongBlock, MatchesProcessingInPreparedPieces)
{
    const auto truePeak = GetParam();
    LimitingOstrel longBlock, pieces;
    for (auto* limiter : { &longBlock, &pieces })
    {
        limiter->lookAheadSamples = 9;
        limiter->latencyPadSamples = 4;
        limiter->clipPathBlend = 0.3f;
        limiter->preCompressorBypassed = false;
        limiter->preCompressor.lookAheadSamples = 6;
        limiter->preCompressor.thresholdDb = -6.0;
        juce::dsp::ProcessSpec spec { 48000.0, 64, 2 };
        limiter->setContext (spec, truePeak);
        limiter->reset();
    }
    const auto input = noise (2, 300, 43, 3.0f);
    auto outLong = input, outPieces = input;
    // readoutLong has room for 64 samples while its block has 300, so process must not write past
    // its end. The other readout has room for all five pieces.
    juce::AudioBuffer<float> readoutLong (3, 64), readoutPieces (3, 320);
    readoutLong.clear();
    readoutPieces.clear();
    {
        // The counter's scope ends before the piecewise run, so only the long block is counted.
        AllocationCounter counter;
        juce::dsp::AudioBlock<float> block (outLong);
        longBlock.process (block, &readoutLong);
        EXPECT_EQ (counter.count(), 0);
    }
    runBlocks (pieces, outPieces, 64, &readoutPieces);
    // Both runs do the same arithmetic on the same pieces, 4 x 64 + 44 samples, so the results
    // must be exactly equal.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (outLong.getSample (ch, i), outPieces.getSample (ch, i)) << i;
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (readoutLong.getSample (0, i), readoutPieces.getSample (0, i));
}

INSTANTIATE_TEST_SUITE_P (Forms, LimiterLongBlock, ::testing::Values (false, true));

// Nothing allocates per block: not while fading, gliding, engaged, nor in true-peak form.
TEST (Limiter, ProcessDoesNotAllocate)
{
    LimitingOstrel main, truePeak;
    juce::dsp::ProcessSpec spec { 48000.0, 512, 2 };
    main.preCompressor.lookAheadSamples = 16;
    main.lookAheadSamples = 14;
    main.setContext (spec, false);
    main.reset();
    truePeak.lookAheadSamples = 48;
    truePeak.setContext (spec, true);
    truePeak.reset();

    auto buffer = noise (2, 512, 47, 2.0f);
    juce::AudioBuffer<float> readout (3, 512);
    juce::dsp::AudioBlock<float> block (buffer);
    // Changed after reset, so that the fade and the glide run inside the counted loop. Its eight
    // blocks are 4096 samples, well past the fade's 1920, so the settled state is counted as well.
    main.preCompressorBypassed = false;
    main.latencyPadSamples = 30;

    // Created after the buffers and the preparation, whose allocations are allowed.
    AllocationCounter counter;
    for (int b = 0; b < 8; ++b)
    {
        main.process (block, &readout);
        truePeak.process (block);
    }
    EXPECT_EQ (counter.count(), 0);
}

// Never prepared, the true-peak form has no detector and divides by max(1, |x|): a hard clip.
TEST (Limiter, TruePeakFormWithoutDetectorHardClips)
{
    LimitingOstrel limiter;
    prepareIdle (limiter, 48000.0, 2);
    // Switched on after preparing the main form, so no detector exists. A sample of 3 is divided
    // by 3 and one of 0.5 by 1, and both are compared at their own index, as nothing is delayed.
    limiter.truePeakMode = true;
    const auto input = sine (2, 512, 0.02, 3.0f);
    auto buffer = input;
    runBlocks (limiter, buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), juce::jlimit (-1.0f, 1.0f, input.getSample (ch, i)), 1.0e-6f);
}

// Neither setContext nor reset has run, so the limiter has no sample rate or block size to work
// with and must hand the samples back unchanged.
TEST (Limiter, UnpreparedLimiterLeavesTheBlockAlone)
{
    LimitingOstrel limiter;
    auto buffer = noise (2, 64, 53, 2.0f);
    const auto input = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    limiter.process (block);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
}
