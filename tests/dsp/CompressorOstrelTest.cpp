/*
 * Drives CompressorOstrel with steady levels, bursts, noise and special values and checks the
 * divisors it writes: the audio is divided by them, so a divisor of 2 is about 6 dB of reduction.
 * A test sets public fields, usually makePlain first and its own options after, then feeds blocks
 * and reads the result in decibels or sample by sample. The early tests compare with values worked
 * out by hand; the later ones mostly run two compressors, differing in one switch or in channel
 * count, over the same input. Envelope state stays in the compressor between calls, so compared
 * runs need separate instances or a reset.
 */
#include "dsp/CompressorOstrel.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <optional>

namespace
{
// Many lengths below are fractions of this: rate / 2 is 24000 samples or half a second, and a 10
// ms time constant is 480 samples.
constexpr int rate = 48000;

// Applied to a divisor this is the reduction in decibels: 1 gives 0, larger divisors give positive
// values and a boost gives a negative one.
double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

float fromDb (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}

// Every optional behaviour off: a plain peak compressor.
void makePlain (CompressorOstrel& c, int channels, int maxBlock = 512)
{
    // These assignments replace whatever the caller had set, so a test's own threshold, ratio,
    // knee or times must come after the call. Fields not listed here, such as linearEnvelopeMix or
    // stereoLink, keep their values.
    c.attackTime = 0.001;
    c.releaseTime = 0.05;
    c.altReleaseTime = 0.05;
    c.thresholdDb = 0.0;
    // With ratio 10 and no knee the reduction is nine tenths of the overshoot, which gives most
    // expected values below: 6 dB over the threshold is 5.4, 10 dB is 9 and 12 dB is 10.8.
    c.ratio = 10.0;
    c.kneeDb = 0.0;
    c.adaptiveAttack = false;
    c.setContext (rate, channels, maxBlock);
}

// One level is needed per channel. A new AudioBuffer has undefined contents, so a channel without
// a level would hold garbage, and more levels than channels would write outside the buffer.
juce::AudioBuffer<float> constant (int channels, int length, std::initializer_list<float> levels)
{
    juce::AudioBuffer<float> buffer (channels, length);
    int ch = 0;
    for (const auto level : levels)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, length);
        ++ch;
    }
    return buffer;
}

// processConventional fed in blocks: the divisors (apply false) or the input divided by them.
juce::AudioBuffer<float> conventionalInBlocks (CompressorOstrel& c, const juce::AudioBuffer<float>& input, int blockSize, bool apply)
{
    // The work is done on a copy, so one input can be given to several compressors in turn.
    juce::AudioBuffer<float> out (input);
    for (int start = 0; start < out.getNumSamples(); start += blockSize)
    {
        // The last piece is shorter when the length is no multiple of the block size: 40000
        // samples in blocks of 333 end with a piece of 40.
        const auto length = std::min (blockSize, out.getNumSamples() - start);
        juce::dsp::AudioBlock<float> block (out);
        auto piece = block.getSubBlock ((size_t) start, (size_t) length);
        // processConventional takes no length argument, so numSamples has to be set to the piece's
        // length before each call, the shorter last piece included.
        c.numSamples = length;
        c.processConventional (piece, apply, nullptr);
    }
    return out;
}

// The compressor is not reset here. A second call continues from the envelopes the first one left,
// which is why tests that compare runs use fresh compressors or call reset in between.
juce::AudioBuffer<float> divisorsOf (CompressorOstrel& c, const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    return conventionalInBlocks (c, input, blockSize, false);
}

} // namespace

struct GainLawCase
{
    double thresholdDb, levelDb, ratio, kneeDb, expectedReductionDb;
};

class CompressorGainLaw : public ::testing::TestWithParam<GainLawCase> {};

// A steady level settles at the divisor of the gain law, whichever envelope mix.
TEST_P (CompressorGainLaw, SteadyLevelSettlesToItsDivisor)
{
    const auto p = GetParam();
    // On a steady level the decibel envelope and the linear one settle on the same reduction, so
    // the blend between them must not show in the result.
    for (const auto mix : { 0.0f, 0.42f, 1.0f })
    {
        CompressorOstrel c;
        c.thresholdDb = p.thresholdDb;
        c.ratio = p.ratio;
        c.kneeDb = p.kneeDb;
        c.linearEnvelopeMix = mix;
        makePlain (c, 1);
        // makePlain has just put in its own threshold, ratio and knee, so the values of the case
        // are set after it. The mix is not touched there and needs no second assignment.
        c.thresholdDb = p.thresholdDb;
        c.ratio = p.ratio;
        c.kneeDb = p.kneeDb;
        // Half a second is 500 times the 1 ms attack, so the last sample is the settled value.
        const auto divisors = divisorsOf (c, constant (1, rate / 2, { fromDb (p.levelDb) }));
        EXPECT_NEAR (toDb (divisors.getSample (0, rate / 2 - 1)), p.expectedReductionDb, 2.0e-3)
            << "level " << p.levelDb << " threshold " << p.thresholdDb << " knee " << p.kneeDb << " mix " << mix;
    }
}

// Above the knee the reduction is (level - threshold) * (1 - 1 / ratio): 6 * 0.9 = 5.4, and 12 *
// 0.999 = 11.988. Inside a knee of width k it is (1 - 1 / ratio) * x * x / (2 * k), where x is the
// distance above the lower edge, threshold - k / 2. At the threshold with k = 6, x is 3, giving
// 0.9 * 9 / 12 = 0.675, or 0.5625 for ratio 4. At -2 dB x is 1, giving 0.075. At 4 dB the knee is
// passed and the straight law gives 3.6; at -4 dB it is not yet reached.
INSTANTIATE_TEST_SUITE_P (HardAndSoftKnee, CompressorGainLaw, ::testing::Values (
    GainLawCase { 0.0, 6.0, 10.0, 0.0, 5.4 },
    GainLawCase { -10.0, -4.0, 10.0, 0.0, 5.4 },
    GainLawCase { -20.0, -30.0, 10.0, 0.0, 0.0 },
    GainLawCase { 0.0, 12.0, 1000.0, 0.0, 11.988 },
    GainLawCase { 0.0, 0.0, 10.0, 6.0, 0.675 },
    GainLawCase { 0.0, 0.0, 4.0, 6.0, 0.5625 },
    GainLawCase { 0.0, -2.0, 10.0, 6.0, 0.075 },
    GainLawCase { 0.0, 4.0, 10.0, 6.0, 3.6 },
    GainLawCase { 0.0, -4.0, 10.0, 6.0, 0.0 }));

TEST (Compressor, MakeupIsSubtractedFromTheReduction)
{
    CompressorOstrel c;
    makePlain (c, 1);
    // The 6 dB level alone gives 5.4 dB of reduction; taking off 2 dB of makeup leaves 3.4.
    c.makeupDb = 2.0;
    const auto divisors = divisorsOf (c, constant (1, rate / 4, { fromDb (6.0) }));
    EXPECT_NEAR (toDb (divisors.getSample (0, rate / 4 - 1)), 3.4, 1.0e-3);
}

TEST (Compressor, RmsDetectionSeesTheSineAtItsRmsLevel)
{
    CompressorOstrel c;
    makePlain (c, 1);
    c.thresholdDb = -20.0;
    c.rmsDetection = true;
    // The squared 1 kHz sine ripples at 2 kHz, far above this cutoff, so the detector sees nearly
    // its mean. Such a slow smoother needs time to settle, hence the two seconds of signal.
    c.rmsCutoffHz = 5.0;
    c.attackTime = 0.01;
    c.releaseTime = 0.01;
    juce::AudioBuffer<float> sine (1, 2 * rate);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    const auto divisors = divisorsOf (c, sine);
    // A full-scale sine has a mean square of one half, or -3.01 dB. That is 16.99 dB over the
    // threshold of -20, and nine tenths of it is 15.29 dB.
    EXPECT_NEAR (toDb (divisors.getSample (0, 2 * rate - 1)), 0.9 * (20.0 - 10.0 * std::log10 (2.0)), 0.05);
}

// At low rates the RMS cutoff can pass a quarter of the rate; the detector then
// follows the sample instead of diverging.
TEST (Compressor, RmsDetectorStaysStableWithItsCutoffNearNyquist)
{
    // The smoother written out in RmsDetectorFollowsTheExactSmootherAcrossBlocks uses w = tan (2
    // pi * cutoff / rate) and a = (1 - w) / (1 + w). For 1000 Hz at a rate of 3000, w is about
    // -1.73 and a about -3.7, a recursion that grows without limit; at 4000 the tangent is at its
    // pole. On a steady level the settled result must still be the plain 5.4 dB.
    for (const auto lowRate : { 1800, 2500, 3000, 4000 })
    {
        CompressorOstrel c;
        makePlain (c, 1);
        c.rmsDetection = true;
        c.rmsCutoffHz = 1000.0;
        // Replaces the 48 kHz context that makePlain has set up. The input is lowRate samples
        // long, one second at any of these rates.
        c.setContext (lowRate, 1, 512);
        const auto divisors = divisorsOf (c, constant (1, lowRate, { fromDb (6.0) }));
        EXPECT_NEAR (toDb (divisors.getSample (0, lowRate - 1)), 5.4, 1.0e-3) << lowRate;
    }
}

// The coefficient is the share of the distance to the target that a plain one-pole attack leaves
// after one sample; 0 asks for an immediate attack. The target is the reduction the input finally
// calls for.
struct AttackShapeCase
{
    int shape;
    double coefficient;
    double targetDb;
    std::vector<double> expectedDb; // the reduction after 1, 2, ... samples
};

class CompressorAttackShape : public ::testing::TestWithParam<AttackShapeCase> {};

TEST_P (CompressorAttackShape, FollowsItsShapeFromRest)
{
    const auto p = GetParam();
    CompressorOstrel c;
    makePlain (c, 1);
    c.ratio = 1000.0;
    c.attackShape = p.shape;
    // Solves exp (-1 / (rate * time)) = coefficient for the time. A coefficient of 0.9 gives 9.49
    // samples, or about 0.2 ms.
    c.attackTime = p.coefficient > 0.0 ? -1.0 / (rate * std::log (p.coefficient)) : 0.0;
    c.releaseTime = 1.0;
    // Even at ratio 1000 a thousandth of the overshoot stays, so the input is raised a little:
    // 20.02 dB over the threshold gives a target of exactly 20 dB.
    const auto over = p.targetDb / (1.0 - 1.0 / 1000.0);
    const auto divisors = divisorsOf (c, constant (1, 64, { fromDb (over) }));
    for (size_t i = 0; i < p.expectedDb.size(); ++i)
        EXPECT_NEAR (toDb (divisors.getSample (0, (int) i)), p.expectedDb[i], 2.0e-3) << "shape " << p.shape << " sample " << i;
}

// Shapes 0 and 7 cover a tenth of the remaining distance per sample: 20 * 0.1 = 2, then 20 * (1 -
// 0.81) = 3.8, then 5.42. Shape 1 climbs in equal steps, 18 dB over 9 samples being 2 dB each, and
// then stays at the target. Shape 2 is at 19.7 of 20 dB after one sample. Shape 3 starts slowly
// when far away: it covers 1% of a 20 dB distance per sample (0.2, then 0.2 + 0.198) but 5% of a 5
// dB one.
INSTANTIATE_TEST_SUITE_P (Shapes, CompressorAttackShape, ::testing::Values (
    AttackShapeCase { 0, 0.9, 20.0, { 2.0, 3.8, 5.42 } },
    AttackShapeCase { 7, 0.9, 20.0, { 2.0, 3.8, 5.42 } },
    // a linear ramp of int(9.49 + 0.5) = 9 samples
    AttackShapeCase { 1, 0.9, 18.0, { 2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 18.0 } },
    AttackShapeCase { 1, 0.0, 18.0, { 18.0, 18.0 } },
    AttackShapeCase { 2, 0.9, 20.0, { 19.7 } },
    AttackShapeCase { 3, 0.9, 20.0, { 0.2, 0.398 } },
    AttackShapeCase { 3, 0.9, 5.0, { 0.25 } }));

TEST (Compressor, ReleaseRecoversWithItsTimeConstant)
{
    CompressorOstrel c;
    makePlain (c, 1);
    c.attackTime = 0.0;
    c.releaseTime = 0.01;
    auto input = constant (1, rate, { fromDb (10.0) });
    // The second half becomes silence, so the envelope falls freely from sample rate / 2 on. With
    // an attack time of 0 the first half has long held the full 9 dB.
    input.clear (0, rate / 2, rate / 2);
    const auto divisors = divisorsOf (c, input);
    const auto held = toDb (divisors.getSample (0, rate / 2 - 1));
    EXPECT_NEAR (held, 9.0, 1.0e-3);
    const auto oneTimeConstant = (int) (0.01 * rate);
    // Index rate / 2 - 1 is the last loud sample, so 480 samples later the release has made 480
    // steps and 9 dB has fallen to 9 / e, about 3.3 dB.
    EXPECT_NEAR (toDb (divisors.getSample (0, rate / 2 - 1 + oneTimeConstant)) / held, std::exp (-1.0), 1.0e-3);
}

TEST (Compressor, AlternativeReleaseDrivesTheLinearEnvelope)
{
    CompressorOstrel c;
    makePlain (c, 1);
    c.attackTime = 0.0;
    // The main release is made 200 times slower than the alternative one, so a linear envelope
    // that wrongly followed it would hardly have moved at the point measured.
    c.releaseTime = 1.0;
    c.altReleaseTime = 0.005;
    c.useAltRelease = true;
    c.linearEnvelopeMix = 1.0f;
    auto input = constant (1, rate, { fromDb (10.0) });
    input.clear (0, rate / 2, rate / 2);
    const auto divisors = divisorsOf (c, input);
    const auto start = (double) divisors.getSample (0, rate / 2 - 1);
    const auto after = (double) divisors.getSample (0, rate / 2 - 1 + (int) (0.005 * rate));
    // With the mix at 1 the divisor itself decays towards 1, so its excess over 1 is compared
    // rather than its decibels. From 9 dB, a divisor of 2.818, 240 samples leave 1 + 1.818 / e,
    // about 1.67.
    EXPECT_NEAR ((after - 1.0) / (start - 1.0), std::exp (-1.0), 2.0e-3);
}

struct TimingCase
{
    const char* name;
    std::function<void (CompressorOstrel&)> configure;
    bool release;          // measure the recovery after the level drops, else the attack
    double timeConstant;   // seconds the option should give
};

class CompressorTimingOption : public ::testing::TestWithParam<TimingCase> {};

// Each option replaces the plain 50 ms attack or 50 ms release by its own time constant.
TEST_P (CompressorTimingOption, SetsTheEnvelopeTimeConstant)
{
    const auto& p = GetParam();
    CompressorOstrel c;
    makePlain (c, 1);
    // Release cases attack at once so the envelope is full when the level drops. Attack cases
    // start from 50 ms, against which an option that did nothing would stand out: after 1 ms only
    // 2% of the reduction would be reached instead of 63%.
    c.attackTime = p.release ? 0.0 : 0.05;
    p.configure (c);
    c.setContext (rate, 1, 512);

    auto input = constant (1, rate, { fromDb (10.0) });
    // The sample where the level changes: the start of the buffer for an attack, the beginning of
    // the silence for a release.
    const auto change = p.release ? rate / 2 : 0;
    if (p.release)
        input.clear (0, change, rate / 2);
    const auto divisors = divisorsOf (c, input);

    const auto steps = (int) std::lround (p.timeConstant * rate);
    // The sample at change + steps - 1 has had exactly `steps` updates since the change. Dividing
    // by the settled 9 dB gives the share reached, 1 - 1 / e (0.632) for an attack and 1 / e
    // (0.368) for a release.
    const auto reduction = toDb (divisors.getSample (0, change + steps - 1)) / 9.0;
    EXPECT_NEAR (reduction, p.release ? std::exp (-1.0) : 1.0 - std::exp (-1.0), 5.0e-3) << p.name;
}

// Options that move between two limits get the same value for both, so the result does not depend
// on how they adapt: adaptive attack 4 ms at both ends, automatic release 5 ms at both ends, and a
// depth factor floored and capped at 3, which turns a 10 ms release into 30 ms. In the last case
// silence is below the threshold, so the 500 ms over-threshold release must leave the plain 10 ms
// in force.
INSTANTIATE_TEST_SUITE_P (Options, CompressorTimingOption, ::testing::Values (
    TimingCase { "over-threshold attack", [] (CompressorOstrel& c) { c.overTiming = true; c.overAttackMs = 1.0f; }, false, 0.001 },
    TimingCase { "sustain attack of the transient follower", [] (CompressorOstrel& c) { c.transientAttack = true; c.sustainAttackTime = 0.002f; }, false, 0.002 },
    TimingCase { "adaptive attack held at its slow end", [] (CompressorOstrel& c)
                 { c.adaptiveAttack = true; c.adaptiveAttackSlowTime = 0.004f; c.adaptiveAttackFastTime = 0.004f; }, false, 0.004 },
    TimingCase { "plain release", [] (CompressorOstrel& c) { c.releaseTime = 0.01; }, true, 0.01 },
    TimingCase { "depth release fixed at three times", [] (CompressorOstrel& c)
                 { c.releaseTime = 0.01; c.depthRelease = true; c.depthReleaseFloor = true; c.depthReleaseMin = 3.0f;
                   c.depthReleaseCap = true; c.depthReleaseMax = 3.0f; }, true, 0.03 },
    TimingCase { "automatic release at its fast end", [] (CompressorOstrel& c)
                 { c.releaseTime = 0.5; c.autoRelease = true; c.autoReleaseFastTime = 0.005f; c.autoReleaseSlowTime = 0.005f; }, true, 0.005 },
    TimingCase { "over-threshold release does not act below it", [] (CompressorOstrel& c)
                 { c.releaseTime = 0.01; c.overTiming = true; c.overReleaseMs = 500.0f; }, true, 0.01 }));

struct HoldCase
{
    int channels;
    float linearEnvelopeMix;
};

class CompressorHold : public ::testing::TestWithParam<HoldCase> {};

// The hold lasts holdTime whatever the channel count and freezes the whole
// reduction, linear envelope included; the attack is immediate.
TEST_P (CompressorHold, FreezesTheReductionForTheHoldTime)
{
    const auto [channels, mix] = GetParam();
    CompressorOstrel c;
    makePlain (c, channels);
    c.holdEnabled = true;
    c.holdInstantAttack = true;
    c.holdTime = 0.01f;
    c.releaseTime = 0.005;
    c.linearEnvelopeMix = mix;

    // A burst of 100 frames at 6 dB over the threshold, with silence before and after it. With the
    // immediate attack its first frame already shows the full 5.4 dB.
    const auto burstStart = 100, burstEnd = 200;
    juce::AudioBuffer<float> input (channels, 2000);
    input.clear();
    for (int ch = 0; ch < channels; ++ch)
        for (int i = burstStart; i < burstEnd; ++i)
            input.setSample (ch, i, fromDb (6.0));

    const auto divisors = divisorsOf (c, input);
    // 480 frames. The last burst frame is 199, so frames 200 to 678 must repeat its divisor
    // exactly and frame 679 is the first that may be lower.
    const auto holdSamples = (int) (0.01f * rate);
    for (int ch = 0; ch < channels; ++ch)
    {
        EXPECT_NEAR (toDb (divisors.getSample (ch, burstStart)), 5.4, 1.0e-3);
        const auto held = divisors.getSample (ch, burstEnd - 1);
        // frames 1 .. holdSamples - 1 after the burst are held
        for (int i = burstEnd; i < burstEnd + holdSamples - 1; ++i)
            ASSERT_EQ (divisors.getSample (ch, i), held) << "channel " << ch << " sample " << i;
        EXPECT_LT (divisors.getSample (ch, burstEnd + holdSamples - 1), held) << "channel " << ch;
    }
}

// Stereo is tried beside mono because a hold counter stepped once per channel instead of once per
// frame would run out in half the time. The mix of 0.42 brings in the linear envelope, which has
// to freeze together with the decibel one.
INSTANTIATE_TEST_SUITE_P (MonoAndStereo, CompressorHold, ::testing::Values (
    HoldCase { 1, 0.0f }, HoldCase { 2, 0.0f }, HoldCase { 1, 0.42f }, HoldCase { 2, 0.42f }));

struct LinkCase
{
    double link;
    double expectedLeftDb, expectedRightDb;
};

class CompressorStereoLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P (CompressorStereoLink, BlendsTowardTheLargerDivisor)
{
    const auto p = GetParam();
    CompressorOstrel c;
    makePlain (c, 2);
    c.stereoLink = p.link;
    // Unlinked, the 12 dB channel gets 10.8 dB of reduction and the 2 dB channel 1.8.
    const auto divisors = divisorsOf (c, constant (2, rate / 4, { fromDb (12.0), fromDb (2.0) }));
    EXPECT_NEAR (toDb (divisors.getSample (0, rate / 4 - 1)), p.expectedLeftDb, 1.0e-3);
    EXPECT_NEAR (toDb (divisors.getSample (1, rate / 4 - 1)), p.expectedRightDb, 1.0e-3);
}

// The blend is made on the divisors, not on their decibels. At 0.5 the right channel gets the mean
// of 3.467 and 1.230, which is 2.349 or about 7.4 dB; averaging the decibels would give 6.3. The
// left channel has the larger divisor already and keeps it at any link. A link of 2 must act like
// 1.
INSTANTIATE_TEST_SUITE_P (Links, CompressorStereoLink, ::testing::Values (
    LinkCase { 0.0, 10.8, 1.8 },
    LinkCase { 1.0, 10.8, 10.8 },
    LinkCase { 2.0, 10.8, 10.8 },
    LinkCase { 0.5, 10.8, toDb (0.5 * (std::pow (10.0, 10.8 / 20.0) + std::pow (10.0, 1.8 / 20.0))) }));

TEST (Compressor, ThirdChannelIsNeverLinked)
{
    CompressorOstrel c;
    makePlain (c, 3);
    c.stereoLink = 1.0;
    // The levels here are linear, so 0.0f is silence. Channel 0 takes over the 10.8 dB of channel
    // 1, while channel 2, just as silent, must keep a divisor of exactly 1.
    const auto divisors = divisorsOf (c, constant (3, rate / 4, { 0.0f, fromDb (12.0), 0.0f }));
    EXPECT_NEAR (toDb (divisors.getSample (0, rate / 4 - 1)), 10.8, 1.0e-3);
    EXPECT_EQ (divisors.getSample (2, rate / 4 - 1), 1.0f);
}

struct BoostCase
{
    double levelDb, kneeDb, expectedReductionDb;
};

class CompressorRatioBoost : public ::testing::TestWithParam<BoostCase> {};

TEST_P (CompressorRatioBoost, RaisesTheRatioWithTheOvershoot)
{
    const auto p = GetParam();
    CompressorOstrel c;
    makePlain (c, 1);
    c.kneeDb = p.kneeDb;
    c.ratioBoost = true;
    c.ratioBoostAmount = 1.0f;
    const auto divisors = divisorsOf (c, constant (1, rate / 4, { fromDb (p.levelDb) }));
    EXPECT_NEAR (toDb (divisors.getSample (0, rate / 4 - 1)), p.expectedReductionDb, 2.0e-3) << p.levelDb;
}

INSTANTIATE_TEST_SUITE_P (Overshoots, CompressorRatioBoost, ::testing::Values (
    BoostCase { 60.0, 0.0, 60.0 * (1.0 - 1.0 / (990.0 * (1.0 - std::exp (-10.0)) + 10.0)) },
    BoostCase { 6.0, 0.0, 6.0 * (1.0 - 1.0 / (990.0 * (1.0 - std::exp (-1.0)) + 10.0)) },
    BoostCase { 0.0, 6.0, 0.675 }));

TEST (Compressor, LookAheadZeroIsTheConventionalPathApplied)
{
    CompressorOstrel a, b;
    makePlain (a, 2);
    makePlain (b, 2);
    const auto input = noise (2, 512, 3, 4.0f);
    juce::AudioBuffer<float> outA (input), outB (input), divA (2, 512), divB (2, 512);
    juce::dsp::AudioBlock<float> blockA (outA), blockB (outB), divBlockA (divA), divBlockB (divB);
    a.processVer2ProcessedAudio (blockA, 512, &divBlockA);
    // processVer2ProcessedAudio is told the length, processConventional is not, so numSamples is
    // set by hand on this side.
    b.numSamples = 512;
    b.processConventional (blockB, true, &divBlockB);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ (outA.getSample (ch, i), outB.getSample (ch, i));
            ASSERT_EQ (divA.getSample (ch, i), divB.getSample (ch, i));
        }
}

class CompressorLookAhead : public ::testing::TestWithParam<int> {};

// The divisors are those of the undelayed signal and act on the audio
// lookAheadSamples later.
TEST_P (CompressorLookAhead, DivisorsLeadTheAudioByTheLookAhead)
{
    const auto lookAhead = GetParam();
    CompressorOstrel delayed, reference;
    makePlain (delayed, 2);
    makePlain (reference, 2);
    delayed.lookAheadSamples = lookAhead;
    const auto input = noise (2, 2048, 5, 4.0f);
    // The reference has no look-ahead, so these are the divisors of the undelayed input.
    const auto expectedDivisors = divisorsOf (reference, input);

    juce::AudioBuffer<float> out (input), divisors (2, 2048);
    for (int start = 0; start < 2048; start += 512)
    {
        juce::dsp::AudioBlock<float> block (out), divBlock (divisors);
        auto piece = block.getSubBlock ((size_t) start, 512);
        auto divPiece = divBlock.getSubBlock ((size_t) start, 512);
        delayed.processVer2ProcessedAudio (piece, 512, &divPiece);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
        {
            ASSERT_EQ (divisors.getSample (ch, i), expectedDivisors.getSample (ch, i));
            // The first lookAhead outputs are the empty delay's zeros. After that an old input
            // sample meets the current divisor: with a look-ahead of 5, output 5 is input 0
            // divided by divisor 5. The quotient is formed again here, so a small rounding
            // tolerance is allowed, while the divisors above must match exactly.
            const auto expected = i < lookAhead ? 0.0f : input.getSample (ch, i - lookAhead) / expectedDivisors.getSample (ch, i);
            ASSERT_NEAR (out.getSample (ch, i), expected, 1.0e-6f) << "sample " << i;
        }
}

// The delay of 700 is longer than the 512-sample blocks and the prepared block size, so a sample
// comes out in a later call than the one it went in with.
INSTANTIATE_TEST_SUITE_P (Delays, CompressorLookAhead, ::testing::Values (1, 5, 64, 700));

TEST (Compressor, LongerBlockThanPreparedGoesThroughInPieces)
{
    CompressorOstrel longBlock, pieces;
    // Both compressors are prepared for 64 samples. The single call of 300 exceeds that and needs
    // at least five pieces, while the calls of 50 fit, so the two are split at different places
    // and must still agree exactly, delay and envelopes included.
    makePlain (longBlock, 2, 64);
    makePlain (pieces, 2, 64);
    longBlock.lookAheadSamples = pieces.lookAheadSamples = 10;
    const auto input = noise (2, 300, 9, 3.0f);

    juce::AudioBuffer<float> outLong (input), divLong (2, 300), outPieces (input), divPieces (2, 300);
    {
        // The counter covers this scope alone. The buffers are created before it, and the
        // AudioBlocks are only views of them, so a count other than 0 comes from processing the
        // long block.
        AllocationCounter counter;
        juce::dsp::AudioBlock<float> block (outLong), divBlock (divLong);
        longBlock.processVer2ProcessedAudio (block, 300, &divBlock);
        EXPECT_EQ (counter.count(), 0);
    }
    for (int start = 0; start < 300; start += 50)
    {
        juce::dsp::AudioBlock<float> block (outPieces), divBlock (divPieces);
        auto piece = block.getSubBlock ((size_t) start, 50);
        auto divPiece = divBlock.getSubBlock ((size_t) start, 50);
        pieces.processVer2ProcessedAudio (piece, 50, &divPiece);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
        {
            ASSERT_EQ (outLong.getSample (ch, i), outPieces.getSample (ch, i));
            ASSERT_EQ (divLong.getSample (ch, i), divPieces.getSample (ch, i));
        }
}

TEST (Compressor, NoVariantAllocatesWhileProcessing)
{
    CompressorOstrel c;
    makePlain (c, 2);
    // The options are switched on after makePlain has called setContext, and it is not called
    // again, so they must manage with the memory already prepared.
    c.lookAheadSamples = 17;
    c.rmsDetection = true;
    c.autoRelease = true;
    c.transientAttack = true;
    c.depthRelease = true;
    auto input = noise (2, 512, 11, 2.0f);
    juce::AudioBuffer<float> divisors (2, 512);
    juce::dsp::AudioBlock<float> block (input), divBlock (divisors);

    // Constructed after the input and divisor buffers, whose own allocations must not be counted.
    AllocationCounter counter;
    c.processVer2ProcessedAudio (block, 512, &divBlock);
    c.numSamples = 512;
    c.processConventional (block, true, &divBlock);
    c.processUpwards (block);
    EXPECT_EQ (counter.count(), 0);
}

TEST (Compressor, ResetReturnsToTheFreshState)
{
    CompressorOstrel used, fresh;
    makePlain (used, 1);
    makePlain (fresh, 1);
    // The result is thrown away; the run is there to fill the envelopes with loud noise, which
    // reset must clear so completely that the next divisors equal a new compressor's.
    divisorsOf (used, noise (1, 1000, 13, 4.0f));
    used.reset();
    const auto input = noise (1, 512, 17, 4.0f);
    const auto a = divisorsOf (used, input);
    const auto b = divisorsOf (fresh, input);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
}

struct UpwardCase
{
    double levelDb, ratio, rangeDb, expectedBoostDb;
};

class CompressorUpwards : public ::testing::TestWithParam<UpwardCase> {};

TEST_P (CompressorUpwards, BoostsQuietLevelsUpToTheRange)
{
    const auto p = GetParam();
    CompressorOstrel c;
    // The whole buffer goes to processUpwards in one call, so the prepared block has to be larger
    // than its 24000 samples.
    makePlain (c, 1, 65536);
    c.thresholdDb = 0.0;
    c.ratio = p.ratio;
    c.rangeDb = p.rangeDb;
    c.attackTime = 0.01;
    c.releaseTime = 0.01;
    auto input = constant (1, rate / 2, { fromDb (p.levelDb) });
    juce::dsp::AudioBlock<float> block (input);
    c.processUpwards (block);
    // processUpwards leaves the divisors in the block, not the processed audio. A boost is a
    // divisor below 1 and its decibels are negative, hence the minus sign.
    EXPECT_NEAR (-toDb (input.getSample (0, rate / 2 - 1)), p.expectedBoostDb, 1.0e-3) << p.levelDb;
}

// The boost is the distance below the threshold times 1 - 1 / ratio: 12 * 0.5 = 6 and 6 * 0.75 =
// 4.5. The second case cuts the 6 dB to its range of 4. A level above the threshold gets none.
INSTANTIATE_TEST_SUITE_P (Levels, CompressorUpwards, ::testing::Values (
    UpwardCase { -12.0, 2.0, 32.0, 6.0 },
    UpwardCase { -12.0, 2.0, 4.0, 4.0 },
    UpwardCase { -6.0, 4.0, 32.0, 4.5 },
    UpwardCase { 3.0, 2.0, 32.0, 0.0 }));

// The boost grows with a tenth of the release time and shrinks with a tenth of the attack time.
TEST (Compressor, UpwardBoostMovesWithATenthOfItsTimes)
{
    CompressorOstrel c;
    makePlain (c, 1, 65536);
    c.ratio = 2.0;
    c.attackTime = 0.02;
    c.releaseTime = 0.1;
    auto input = constant (1, rate, { fromDb (-12.0) });
    // The first half lies 12 dB under the threshold and calls for a 6 dB boost; the second half,
    // at about 6 dB over it, calls for none, so the boost shrinks from sample rate / 2 on.
    juce::FloatVectorOperations::fill (input.getWritePointer (0, rate / 2), 2.0f, rate / 2);
    juce::dsp::AudioBlock<float> block (input);
    c.processUpwards (block);

    const auto growSamples = (int) (0.01 * rate);
    // A tenth of the 100 ms release is 480 samples, after which 1 - 1 / e of the 6 dB, about 3.8,
    // is reached. A tenth of the 20 ms attack is 96 samples, which bring the boost down to 6 / e,
    // about 2.2 dB.
    EXPECT_NEAR (-toDb (input.getSample (0, growSamples - 1)), 6.0 * (1.0 - std::exp (-1.0)), 0.01);
    const auto shrinkSamples = (int) (0.002 * rate);
    EXPECT_NEAR (-toDb (input.getSample (0, rate / 2 + shrinkSamples - 1)), 6.0 * std::exp (-1.0), 0.01);
    EXPECT_NEAR (input.getSample (0, rate - 1), 1.0f, 1.0e-4f);
}

namespace
{
// Bursts of noise and sines over silence, an impulse, denormals and a NaN: every
// branch of the envelopes, over and under the threshold.
juce::AudioBuffer<float> mixedSignal (int channels, int length)
{
    // With a length of 6000 the quarters are noise, a sine from 1500, denormals and zeros from
    // 3000, and from 4500 noise switched between a tenth and full level in runs of 300 samples.
    auto signal = noise (channels, length, 29, 1.5f);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* x = signal.getWritePointer (ch);
        for (int i = length / 4; i < length / 2; ++i)
            x[i] = (float) (1.8 * std::sin (0.031 * (i + 7 * ch)));
        for (int i = length / 2; i < 3 * length / 4; ++i)
            x[i] = (i % 2 == 0 ? 1.0e-40f : 0.0f);
        // Written after the loop that fills this quarter, which would otherwise erase it. The
        // length must be above 200 for the index to be inside the buffer.
        x[length / 2 + 100] = 4.0f;
        for (int i = 3 * length / 4; i < length; ++i)
            x[i] *= (i / 300) % 2 == 0 ? 0.1f : 1.0f;
    }
    // The NaN goes into channel 0 alone, in the middle of the sine, so in stereo one channel has
    // it and the other does not.
    signal.setSample (0, length / 3, std::numeric_limits<float>::quiet_NaN());
    return signal;
}

// NaN counts as equal to NaN, which plain == would deny, so positions after a NaN input can be
// compared. Signs of zero and the bits inside a NaN are not told apart here.
bool sameDivisor (float a, float b)
{
    return a == b || (std::isnan (a) && std::isnan (b));
}
} // namespace

struct EnvelopeOptionCase
{
    const char* name;
    std::function<void (CompressorOstrel&)> configure;
};

// GoogleTest finds this overload through the parameter's type and prints the name instead of the
// object's raw bytes. It has to stay in the same namespace as the struct.
void PrintTo (const EnvelopeOptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompressorEnvelopeOptions : public ::testing::TestWithParam<EnvelopeOptionCase> {};

// One and two channels take their own envelope loops; more take the general
// one. A third channel copying the second changes none of the shared timing,
// so the first two must come out of it bit for bit as without it, and the hold's
// counter the same.
TEST_P (CompressorEnvelopeOptions, OneAndTwoChannelsMatchTheGeneralLoop)
{
    constexpr int length = 6000;
    for (const auto channels : { 1, 2 })
    {
        CompressorOstrel own, general;
        for (auto* c : { &own, &general })
        {
            makePlain (*c, c == &own ? channels : 3);
            c->releaseTime = 0.02;
            c->altReleaseTime = 0.01;
            c->linearEnvelopeMix = 0.42f;
            GetParam().configure (*c);
            // The context is set once more after the case's options, with the same channel count
            // as before: the real one for `own`, three for `general`.
            c->setContext (rate, c == &own ? channels : 3, 512);
        }
        const auto input = mixedSignal (channels, length);
        juce::AudioBuffer<float> wider (3, length);
        // Mono input is copied to all three channels; stereo input keeps its two and the third
        // repeats the second.
        for (int ch = 0; ch < 3; ++ch)
            wider.copyFrom (ch, 0, input, std::min (ch, channels - 1), 0, length);

        const auto ownDivisors = divisorsOf (own, input, 300);
        const auto generalDivisors = divisorsOf (general, wider, 300);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (sameDivisor (ownDivisors.getSample (ch, i), generalDivisors.getSample (ch, i)))
                    << channels << " channels, channel " << ch << " sample " << i << ": " << ownDivisors.getSample (ch, i) << " vs "
                    << generalDivisors.getSample (ch, i);
        // The counter is state an owner skipping silence compares, even where no divisor shows it.
        ASSERT_EQ (own.holdCounters().hold, general.holdCounters().hold) << channels << " channels";
    }
}

INSTANTIATE_TEST_SUITE_P (Options, CompressorEnvelopeOptions, ::testing::Values (
    EnvelopeOptionCase { "plain", [] (CompressorOstrel&) {} },
    // The linear envelope settles in the quiet stretches while the decibel one still falls.
    EnvelopeOptionCase { "slow release", [] (CompressorOstrel& c) { c.releaseTime = 1.0; c.useAltRelease = true; c.altReleaseTime = 0.0005; } },
    EnvelopeOptionCase { "adaptive", [] (CompressorOstrel& c) { c.adaptiveAttack = true; } },
    EnvelopeOptionCase { "hold", [] (CompressorOstrel& c) { c.holdEnabled = true; c.holdTime = 0.002f; } },
    EnvelopeOptionCase { "hold instant", [] (CompressorOstrel& c) { c.holdEnabled = true; c.holdInstantAttack = true; c.holdTime = 0.001f; } },
    EnvelopeOptionCase { "over timing", [] (CompressorOstrel& c) { c.overTiming = true; } },
    EnvelopeOptionCase { "depth", [] (CompressorOstrel& c) { c.depthRelease = true; c.depthReleaseScale = 0.4f; } },
    EnvelopeOptionCase { "hold over", [] (CompressorOstrel& c) { c.holdEnabled = true; c.holdTime = 0.002f; c.overTiming = true; } },
    EnvelopeOptionCase { "hold instant over", [] (CompressorOstrel& c)
                         { c.holdEnabled = true; c.holdInstantAttack = true; c.holdTime = 0.001f; c.overTiming = true; c.overReleaseMs = 30.0f; } },
    // A scale this small keeps the depth release at the plain release throughout.
    EnvelopeOptionCase { "plain depth hold over", [] (CompressorOstrel& c)
                         { c.depthRelease = true; c.depthReleaseScale = 0.001f; c.holdEnabled = true; c.holdTime = 0.002f; c.overTiming = true; } },
    EnvelopeOptionCase { "depth hold over", [] (CompressorOstrel& c)
                         { c.depthRelease = true; c.depthReleaseScale = 0.25f; c.holdEnabled = true; c.holdTime = 0.002f; c.overTiming = true; } },
    EnvelopeOptionCase { "depth curve cap", [] (CompressorOstrel& c)
                         { c.depthRelease = true; c.depthReleaseScale = 0.4f; c.depthReleaseCurve = 1.0f; c.depthReleaseCap = true;
                           c.depthReleaseMax = 1.5f; } },
    EnvelopeOptionCase { "depth curve floor cap", [] (CompressorOstrel& c)
                         { c.depthRelease = true; c.depthReleaseScale = 30.0f; c.depthReleaseCurve = 1.0f; c.depthReleaseFloor = true;
                           c.depthReleaseMin = 1.5f; c.depthReleaseCap = true; c.depthReleaseMax = 8.22f; } },
    EnvelopeOptionCase { "everything", [] (CompressorOstrel& c)
                         { c.adaptiveAttack = true; c.holdEnabled = true; c.holdInstantAttack = true; c.overTiming = true;
                           c.depthRelease = true; c.ratioBoost = true; c.ratioBoostAmount = 0.5f; c.rmsDetection = true; c.kneeDb = 2.0; } },
    EnvelopeOptionCase { "rms depth hold", [] (CompressorOstrel& c)
                         { c.rmsDetection = true; c.rmsCutoffHz = 40.0; c.depthRelease = true; c.holdEnabled = true; c.linearEnvelopeMix = 0.0f; } }),
    [] (const auto& info)
    {
        // GoogleTest allows only letters, digits and underscores in a test name, so the spaces of
        // the readable name are replaced. The names must also differ from each other.
        auto name = std::string (info.param.name);
        std::replace (name.begin(), name.end(), ' ', '_');
        return name;
    });

// With instant timing and no knee the divisor is the detected level through the
// gain law, so the detector can be read back: it must follow the exact one-pole
// RMS smoother (long double, sample by sample) within float rounding, across
// blocks, at the chain's highest rate, on noise, a sine burst, an impulse and silence.
TEST (Compressor, RmsDetectorFollowsTheExactSmootherAcrossBlocks)
{
    constexpr int fastRate = 32 * rate;
    CompressorOstrel c;
    c.attackTime = 0.0;
    c.releaseTime = 0.0;
    // A threshold of -80 dB with ratio 2 leaves a wide range in which the reduction is half the
    // level's height above -80: a level of 0 dB reads as 40 dB. Levels under the threshold all
    // read as 0.
    c.thresholdDb = -80.0;
    c.ratio = 2.0;
    c.kneeDb = 0.0;
    c.adaptiveAttack = false;
    c.rmsDetection = true;
    c.rmsCutoffHz = 1000.0;
    c.setContext (fastRate, 2, 512);

    constexpr int length = 40000;
    auto input = noise (2, length, 5, 0.9f);
    // The burst is on channel 1 only, and the silence with its single impulse below on channel 0
    // only, so the two detectors must run independently.
    for (int i = 10000; i < 20000; ++i)
        input.setSample (1, i, (float) std::sin (0.002 * i));
    for (int i = 20000; i < 30000; ++i)
        input.setSample (0, i, i == 20100 ? 1.0f : 0.0f);
    // 333 is odd, so block ends fall at changing places within groups of four or eight samples,
    // and the detector's state must pass over them unharmed.
    const auto divisors = divisorsOf (c, input, 333);

    // At 1.536 MHz, w is about 0.00409 and a about 0.9919, so each new square enters with a weight
    // of only 0.8%. Rounding errors could build up over so many steps, so the reference is kept in
    // long double.
    const auto w = std::tan (1000.0 * juce::MathConstants<double>::twoPi / fastRate);
    const auto a = (long double) ((1.0 - w) / (1.0 + w));
    for (int ch = 0; ch < 2; ++ch)
    {
        long double meanSquare = 0.0L;
        for (int i = 0; i < length; ++i)
        {
            const auto x = (long double) input.getSample (ch, i);
            meanSquare = meanSquare * a + x * x * (1.0L - a);
            // The factor is 10 rather than 20 because the value is already a square. In pure
            // silence the logarithm is minus infinity and the maximum brings it to -100.
            const auto levelDb = std::max (-100.0L, 10.0L * std::log10 (meanSquare));
            const auto expectedDb = 0.5L * std::max (0.0L, levelDb + 80.0L);
            // The float divisor's rounding is 5e-7 dB.
            ASSERT_NEAR (toDb (divisors.getSample (ch, i)), (double) expectedDb, 1.0e-5)
                << "channel " << ch << " sample " << i;
        }
    }
}

namespace
{
// Crosses the knee's lower edge (threshold - knee / 2) every way: a sine swelling
// from 30 dB under it to 10 dB over, noise peaking 3 dB over, silence, denormals,
// an impulse, every float from 64 steps under the edge to 64 over, then
// infinities and a NaN last, as they leave the envelopes poisoned.
juce::AudioBuffer<float> acrossTheKneeEdge (int channels, int length, double edgeDb)
{
    // With a length of 12000 the fifths are: the swelling sine, noise, 400 zeros followed by
    // denormals with an impulse at 7000, the values around the edge, and noise again with the
    // special values in its last 30 samples.
    const auto edge = std::pow (10.0, edgeDb / 20.0);
    auto signal = noise (channels, length, 31, (float) (edge * std::pow (10.0, 3.0 / 20.0)));
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* x = signal.getWritePointer (ch);
        const auto fifth = length / 5;
        for (int i = 0; i < fifth; ++i)
            x[i] = (float) (edge * std::pow (10.0, (-30.0 + 40.0 * i / fifth) / 20.0) * std::sin (0.05 * (i + 11 * ch)));
        for (int i = 2 * fifth; i < 3 * fifth; ++i)
            x[i] = i < 2 * fifth + 400 ? 0.0f : ((i % 3 == 0 ? 1.0e-41f : 0.0f) * (i % 2 == 0 ? 1.0f : -1.0f));
        // 20 dB over the edge, placed after the quiet fill so that it is not overwritten.
        x[3 * fifth - 200] = (float) (edge * 10.0);
        auto boundary = std::nextafter ((float) edge, 0.0f);
        for (int step = 0; step < 64; ++step)
            boundary = std::nextafter (boundary, 0.0f);
        for (int i = 3 * fifth; i < 4 * fifth; ++i)
        {
            // The sign alternates because the level depends on the magnitude. The value moves one
            // float up every third sample, so it is seen with both signs, and it starts again just
            // under the edge once it is a hundred-thousandth above it.
            x[i] = (i % 2 == 0 ? boundary : -boundary);
            if (i % 3 == 0)
                boundary = std::nextafter (boundary, 2.0f);
            if (boundary > (float) edge * 1.00001f)
                boundary = (float) edge * 0.99999f;
        }
        x[length - 30] = std::numeric_limits<float>::infinity();
        x[length - 20] = -std::numeric_limits<float>::infinity();
    }
    signal.setSample (0, length - 10, std::numeric_limits<float>::quiet_NaN());
    return signal;
}

struct QuietLevelCase
{
    const char* name;
    std::function<void (CompressorOstrel&)> configure;
};

void PrintTo (const QuietLevelCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

class CompressorQuietLevels : public ::testing::TestWithParam<QuietLevelCase> {};

// Levels well under the knee skip the logarithm and the exponential; the
// divisors must be the full computation's bit for bit, through the compiled
// envelope loops (1 and 2 channels) and the general one (3), in blocks whose
// pieces end inside groups of four.
TEST_P (CompressorQuietLevels, GiveTheFullComputationsDivisorsBitForBit)
{
    constexpr int length = 12000;
    for (const auto channels : { 1, 2, 3 })
        for (const auto blockSize : { 512, 301 })
        {
            CompressorOstrel skipping, full;
            for (auto* c : { &skipping, &full })
            {
                makePlain (*c, channels);
                c->releaseTime = 0.02;
                c->linearEnvelopeMix = 0.42f;
                GetParam().configure (*c);
                // The only setting in which the two compressors differ.
                c->quietLevelSkip = c == &skipping;
                c->setContext (rate, channels, 512);
            }
            // The lower edge of the knee, with a negative knee taken as none. A threshold of -12
            // with a knee of 6 gives -15 dB. The signal is built around the edge of each case,
            // after its options are known.
            const auto edgeDb = full.thresholdDb - std::max (0.0, full.kneeDb) / 2.0;
            const auto input = acrossTheKneeEdge (channels, length, edgeDb);
            const auto skipped = divisorsOf (skipping, input, blockSize);
            const auto computed = divisorsOf (full, input, blockSize);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameDivisor (skipped.getSample (ch, i), computed.getSample (ch, i)))
                        << channels << " channels, blocks of " << blockSize << ", channel " << ch << " sample " << i << ": "
                        << skipped.getSample (ch, i) << " vs " << computed.getSample (ch, i);
            // sameDivisor accepts -0 for +0, so the bits are compared as well. The last 40 samples
            // are left out because the infinities begin 30 before the end, and the bits of a NaN
            // are not part of the promise.
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ (std::memcmp (skipped.getReadPointer (ch), computed.getReadPointer (ch), (size_t) (length - 40) * sizeof (float)), 0);
        }
}

// Several cases put the edge in an unusual place. "knee under the floor" has it at -98.5 - 3 =
// -101.5 dB, and "negative knee" at the threshold itself. A ratio of 0.5 makes 1 - 1 / ratio equal
// to -1, so the slope of the gain law changes sign.
INSTANTIATE_TEST_SUITE_P (Options, CompressorQuietLevels, ::testing::Values (
    QuietLevelCase { "plain", [] (CompressorOstrel&) {} },
    QuietLevelCase { "soft knee", [] (CompressorOstrel& c) { c.thresholdDb = -12.0; c.kneeDb = 6.0; } },
    QuietLevelCase { "ratio under 1", [] (CompressorOstrel& c) { c.ratio = 0.5; c.kneeDb = 3.0; c.stereoLink = 0.5; } },
    QuietLevelCase { "threshold near the floor", [] (CompressorOstrel& c) { c.thresholdDb = -99.5; } },
    QuietLevelCase { "knee under the floor", [] (CompressorOstrel& c) { c.thresholdDb = -98.5; c.kneeDb = 6.0; } },
    QuietLevelCase { "negative knee", [] (CompressorOstrel& c) { c.thresholdDb = -6.0; c.kneeDb = -2.0; } },
    QuietLevelCase { "small range", [] (CompressorOstrel& c) { c.rangeDb = 0.0; c.thresholdDb = -20.0; } },
    QuietLevelCase { "rms", [] (CompressorOstrel& c) { c.rmsDetection = true; c.rmsCutoffHz = 300.0; c.kneeDb = 2.0; } },
    QuietLevelCase { "ratio boost", [] (CompressorOstrel& c) { c.ratioBoost = true; c.ratioBoostAmount = 0.7f; c.kneeDb = 2.0; } },
    QuietLevelCase { "adaptive", [] (CompressorOstrel& c) { c.adaptiveAttack = true; } },
    QuietLevelCase { "hold instant", [] (CompressorOstrel& c) { c.holdEnabled = true; c.holdInstantAttack = true; c.holdTime = 0.001f; } },
    QuietLevelCase { "over timing", [] (CompressorOstrel& c) { c.overTiming = true; c.thresholdDb = -3.0; } },
    QuietLevelCase { "depth release", [] (CompressorOstrel& c) { c.depthRelease = true; c.depthReleaseScale = 0.4f; } },
    QuietLevelCase { "transient attack", [] (CompressorOstrel& c) { c.transientAttack = true; c.kneeDb = 1.0; } },
    QuietLevelCase { "auto release", [] (CompressorOstrel& c) { c.autoRelease = true; c.autoReleaseHold = true; c.overTiming = true; } },
    QuietLevelCase { "attack shape 1", [] (CompressorOstrel& c) { c.attackShape = 1; } },
    QuietLevelCase { "attack shape 2", [] (CompressorOstrel& c) { c.attackShape = 2; c.kneeDb = 4.0; } },
    QuietLevelCase { "attack shape 3", [] (CompressorOstrel& c) { c.attackShape = 3; c.ratio = 0.8; } },
    QuietLevelCase { "true-peak limiter", [] (CompressorOstrel& c)
                     { c.ratio = 1000.0; c.rangeDb = 1000.0; c.stereoLink = 1.0; c.holdEnabled = true; c.holdInstantAttack = true;
                       c.holdTime = 0.001f; c.releaseTime = 0.00982; c.makeupDb = -0.1; } },
    QuietLevelCase { "everything", [] (CompressorOstrel& c)
                     { c.adaptiveAttack = true; c.holdEnabled = true; c.overTiming = true; c.depthRelease = true; c.ratioBoost = true;
                       c.ratioBoostAmount = 0.5f; c.rmsDetection = true; c.rmsCutoffHz = 2000.0; c.kneeDb = 2.0; c.transientAttack = true;
                       c.autoRelease = true; c.attackShape = 2; } }),
    [] (const auto& info)
    {
        // Hyphens, as in "true-peak limiter", are no more allowed in test names than spaces.
        auto name = std::string (info.param.name);
        std::replace (name.begin(), name.end(), ' ', '_');
        std::replace (name.begin(), name.end(), '-', '_');
        return name;
    });

namespace
{
// Stretches long enough for the envelopes to settle (a short release) after a
// sine crossing the threshold, noise, a loud and a soft constant level, and impulses;
// the silence is partly denormal. Each channel's events come a little later.
juce::AudioBuffer<float> inAndOutOfRest (int channels)
{
    // Each of the seven sections has 3000 samples of events and 21000 of quiet. With the 0.5 ms
    // release used below, 24 samples, the quiet lasts 875 time constants.
    constexpr int settle = 24000;
    auto signal = noise (channels, 7 * settle, 41, 1.5f);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* x = signal.getWritePointer (ch);
        // The delay makes the channels come to rest, and leave it, at different places within a
        // group of samples.
        const auto shift = 131 * ch;
        for (int i = 0; i < 7 * settle; ++i)
        {
            const auto t = i - shift;
            // Before its delay has passed, a later channel has a negative t; the maximum keeps it
            // in section 0 and keeps the remainder from being negative.
            const auto section = std::max (0, t) / settle, at = std::max (0, t) % settle;
            if (at >= 3000)
                x[i] = section == 3 && at % 2 == 0 ? 1.0e-40f : 0.0f;
            else if (section == 0 || section == 5)
                x[i] = (float) (2.0 * std::sin (0.013 * t));
            else if (section == 2)
                x[i] = at < 1500 ? 4.0f : 0.5f;
            else if (section == 4)
                x[i] = at % 997 == 0 ? 3.0f : 0.0f;
            // Sections 1 and 6 keep their noise.
        }
    }
    return signal;
}

struct RestDivisorCase
{
    const char* name;
    std::function<void (CompressorOstrel&)> configure;
};

void PrintTo (const RestDivisorCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

class CompressorRestDivisors : public ::testing::TestWithParam<RestDivisorCase> {};

// Groups of samples whose envelopes sit still take one converted divisor; the
// divisors and the divided output must be the full conversion's bit for bit,
// through 1 to 3 channels, blocks whose pieces end inside groups of eight, with
// denormals flushed (the envelopes settle on exact values) and kept (they settle
// on denormal ones).
TEST_P (CompressorRestDivisors, GiveTheFullConversionsResultsBitForBit)
{
    for (const auto channels : { 1, 2, 3 })
    {
        const auto input = inAndOutOfRest (channels);
        const auto length = input.getNumSamples();
        for (const auto blockSize : { 512, 301 })
            for (const auto flushDenormals : { true, false })
            {
                CompressorOstrel skipping, full;
                for (auto* c : { &skipping, &full })
                {
                    makePlain (*c, channels);
                    c->releaseTime = 0.0005;
                    c->altReleaseTime = 0.0005;
                    c->linearEnvelopeMix = 0.42f;
                    GetParam().configure (*c);
                    // Only this switch separates the two compressors, so a difference in the
                    // results comes from the handling of groups at rest.
                    c->restDivisorSkip = c == &skipping;
                    c->setContext (rate, channels, 512);
                }
                // The first index is the compressor, 0 for skipping and 1 for full; the second is
                // the kind of result, 0 for the divisors and 1 for the divided audio.
                juce::AudioBuffer<float> results[2][2];
                for (int k = 0; k < 2; ++k)
                {
                    auto& c = k == 0 ? skipping : full;
                    // The optional creates the guard only when flushing is wanted. It lives to the
                    // end of the loop body, so both runs of the compressor are covered, and its
                    // destructor then restores the processor's mode for the next one.
                    std::optional<juce::ScopedNoDenormals> flush;
                    if (flushDenormals)
                        flush.emplace();
                    results[k][0] = divisorsOf (c, input, blockSize);
                    // Without the reset the second run would start from the envelopes at the end
                    // of the first.
                    c.reset();
                    results[k][1] = conventionalInBlocks (c, input, blockSize, true);
                }
                for (int kind = 0; kind < 2; ++kind)
                    for (int ch = 0; ch < channels; ++ch)
                    {
                        const auto* a = results[0][kind].getReadPointer (ch);
                        const auto* b = results[1][kind].getReadPointer (ch);
                        // The bytes are compared, so -0 and +0 differ and a NaN equals only a NaN
                        // with the same bits. The result a + length means that no pair differed;
                        // otherwise both iterators point at the first one that does.
                        const auto first = std::mismatch (a, a + length, b, [] (float x, float y) { return std::memcmp (&x, &y, sizeof x) == 0; });
                        ASSERT_EQ (first.first, a + length)
                            << (kind == 0 ? "divisors" : "output") << ", " << channels << " channels, blocks of " << blockSize
                            << (flushDenormals ? ", flushed" : ", denormals kept") << ", channel " << ch << " sample " << (first.first - a)
                            << ": " << *first.first << " vs " << *first.second;
                    }
            }
    }
}

// Both conversions, single and double precision, are tried with the envelopes blended and with
// either one alone. A makeup of -0.0 equals 0 in value, so only the comparison of bits can show
// whether its sign is treated alike on both paths.
INSTANTIATE_TEST_SUITE_P (Options, CompressorRestDivisors, ::testing::Values (
    RestDivisorCase { "true-peak limiter", [] (CompressorOstrel& c)
                      { c.ratio = 1000.0; c.rangeDb = 1000.0; c.stereoLink = 1.0; c.holdEnabled = true; c.holdInstantAttack = true;
                        c.holdTime = 0.001f; c.makeupDb = -0.1; c.singlePrecisionDivisors = true; } },
    RestDivisorCase { "true-peak limiter, double divisors", [] (CompressorOstrel& c)
                      { c.ratio = 1000.0; c.rangeDb = 1000.0; c.stereoLink = 1.0; c.holdEnabled = true; c.holdInstantAttack = true;
                        c.holdTime = 0.001f; c.makeupDb = -0.1; } },
    RestDivisorCase { "no linear envelope, single", [] (CompressorOstrel& c) { c.linearEnvelopeMix = 0.0f; c.singlePrecisionDivisors = true; } },
    RestDivisorCase { "no linear envelope, negative zero makeup", [] (CompressorOstrel& c) { c.linearEnvelopeMix = 0.0f; c.makeupDb = -0.0; } },
    RestDivisorCase { "linear envelope only, makeup up, single", [] (CompressorOstrel& c)
                      { c.linearEnvelopeMix = 1.0f; c.makeupDb = 9.0; c.stereoLink = 0.5; c.singlePrecisionDivisors = true; } },
    RestDivisorCase { "linear envelope only, makeup up", [] (CompressorOstrel& c) { c.linearEnvelopeMix = 1.0f; c.makeupDb = 9.0; c.stereoLink = 0.5; } },
    RestDivisorCase { "soft knee, alternative release", [] (CompressorOstrel& c)
                      { c.kneeDb = 6.0; c.ratio = 4.0; c.useAltRelease = true; c.makeupDb = 2.0; } },
    // Reductions beyond 100 dB give the silenced divisor, at rest too.
    RestDivisorCase { "deep reductions, single", [] (CompressorOstrel& c)
                      { c.thresholdDb = -60.0; c.ratio = 1000.0; c.rangeDb = 1000.0; c.makeupDb = 2.0; c.singlePrecisionDivisors = true; } },
    RestDivisorCase { "attack shape 2", [] (CompressorOstrel& c) { c.attackShape = 2; c.stereoLink = 1.0; } },
    // The decibel envelope settles long before the linear one: a group at rest in one lane only is converted.
    RestDivisorCase { "linear envelope settling late, single", [] (CompressorOstrel& c) { c.attackTime = 0.05; c.singlePrecisionDivisors = true; } },
    RestDivisorCase { "linear envelope settling late", [] (CompressorOstrel& c) { c.attackTime = 0.05; } }),
    [] (const auto& info)
    {
        auto name = std::string (info.param.name);
        // Commas and hyphens occur in these names too, so anything that is no letter or digit is
        // replaced. The cast is needed because std::isalnum is undefined for negative char values.
        for (auto& ch : name)
            if (! std::isalnum ((unsigned char) ch))
                ch = '_';
        return name;
    });

struct SinglePrecisionCase
{
    const char* name;
    std::function<void (CompressorOstrel&)> configure;
};

void PrintTo (const SinglePrecisionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompressorSinglePrecisionDivisors : public ::testing::TestWithParam<SinglePrecisionCase> {};

// The single-precision conversions leave the envelopes alone, so the divisors
// stay within 3e-7 relative (2.6e-6 dB) of the double form sample by sample:
// 1e-6 dB of the logarithm times the mix, 1.2e-7 of the reciprocal, the double
// form's own rounding to float. Silenced samples and special values come out the same.
TEST_P (CompressorSinglePrecisionDivisors, StayWithinTheirBoundOfTheDoubleForm)
{
    constexpr int fourTimesRate = 4 * rate;
    constexpr int length = 24000;
    const auto hot = [] (int channels, int n, double amplitude, double cyclesPerSample)
    {
        juce::AudioBuffer<float> b (channels, n);
        // The slow factor swells between 0 and the full amplitude about every 9000 samples, so the
        // envelopes rise and fall several times. The channel number shifts the phase by one
        // radian.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample (ch, i, (float) (amplitude * (0.5 + 0.5 * std::sin (0.0007 * i)) * std::sin (cyclesPerSample * 6.283185307179586 * i + ch)));
        return b;
    };
    const auto impulses = [] (int channels, int n)
    {
        juce::AudioBuffer<float> b (channels, n);
        b.clear();
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 37 * ch; i < n; i += 997)
                b.setSample (ch, i, 3.0f - (float) (i % 5));
        return b;
    };
    for (const auto channels : { 1, 2 })
    {
        const std::pair<const char*, juce::AudioBuffer<float>> signals[] {
            { "sine crossing the threshold", hot (channels, length, 2.0, 0.013) },
            { "sine far over the threshold", hot (channels, length, 300.0, 0.0021) },
            { "noise", noise (channels, length, 7, 1.5f) },
            { "impulses", impulses (channels, length) },
            { "silence", noise (channels, length, 7, 0.0f) },
            { "mixed, with denormals and NaN", mixedSignal (channels, length) },
        };
        for (const auto& [signalName, input] : signals)
        {
            CompressorOstrel single, exact;
            for (auto* c : { &single, &exact })
            {
                // Everything the cases rely on is set here instead of through makePlain. The
                // case's own options come after it and may replace any of it.
                c->attackTime = 0.001;
                c->holdTime = 0.001f;
                c->ratio = 1000.0;
                c->kneeDb = 0.0;
                c->stereoLink = 1.0;
                c->rangeDb = 1000.0;
                c->adaptiveAttack = false;
                c->holdEnabled = true;
                c->holdInstantAttack = true;
                c->altReleaseTime = 0.1;
                c->releaseTime = 0.00982;
                c->thresholdDb = 0.0;
                c->makeupDb = -0.1;
                c->linearEnvelopeMix = 0.42f;
                GetParam().configure (*c);
                c->singlePrecisionDivisors = c == &single;
                c->setContext (fourTimesRate, channels, 512);
            }
            const auto a = divisorsOf (single, input, 300);
            const auto b = divisorsOf (exact, input, 300);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    const auto s = a.getSample (ch, i), d = b.getSample (ch, i);
                    // 1 / 1.0e-10 is the divisor of a silenced sample and has to be met exactly.
                    // Values that are not finite take this branch as well, since infinity minus
                    // infinity is NaN and would fail the relative bound.
                    if (! std::isfinite (d) || d == (float) (1.0 / 1.0e-10))
                        ASSERT_TRUE (sameDivisor (s, d)) << signalName << ", " << channels << " channels, sample " << i << ": " << s << " vs " << d;
                    else
                        ASSERT_LE (std::abs ((double) s - d), 3.0e-7 * std::abs ((double) d))
                            << signalName << ", " << channels << " channels, sample " << i << ": " << s << " vs " << d;
                }
        }
    }
}

// In "deep_reductions" the sine of amplitude 300 peaks near 49.5 dB, or 109.5 over the threshold
// of -60. At ratio 1000 and less 2 dB of makeup that is about 107 dB, beyond the 100 where the
// divisor becomes the silenced one.
INSTANTIATE_TEST_SUITE_P (Settings, CompressorSinglePrecisionDivisors, ::testing::Values (
    SinglePrecisionCase { "true_peak_limiter", [] (CompressorOstrel&) {} },
    SinglePrecisionCase { "linear_envelope_only_makeup_up", [] (CompressorOstrel& c) { c.linearEnvelopeMix = 1.0f; c.makeupDb = 9.0; } },
    SinglePrecisionCase { "no_linear_envelope", [] (CompressorOstrel& c) { c.linearEnvelopeMix = 0.0f; } },
    // Reductions beyond 100 dB are silenced: the decision is the double form's.
    SinglePrecisionCase { "deep_reductions", [] (CompressorOstrel& c) { c.thresholdDb = -60.0; c.makeupDb = 2.0; } },
    SinglePrecisionCase { "soft_knee_link_release", [] (CompressorOstrel& c)
                          { c.kneeDb = 6.0; c.ratio = 4.0; c.stereoLink = 0.5; c.useAltRelease = true; c.holdEnabled = false; } }),
    [] (const auto& info) { return std::string (info.param.name); });

// The link only blends the divisors, so it is the unlinked ones blended, bit for bit,
// on a signal whose channels take turns being louder.
TEST (Compressor, LinkBlendsTheUnlinkedDivisorsExactly)
{
    const auto input = mixedSignal (2, 5000);
    CompressorOstrel unlinked;
    makePlain (unlinked, 2);
    // The channels' own divisors, from which the expected linked ones are computed below.
    const auto own = divisorsOf (unlinked, input, 301);
    for (const auto link : { 0.3, 1.0 })
    {
        CompressorOstrel linked;
        makePlain (linked, 2);
        linked.stereoLink = link;
        const auto blended = divisorsOf (linked, input, 301);
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // The NaN of the mixed signal is in channel 0, the first argument. std::max returns
            // that one when the comparison is false, so a NaN divisor there is carried into the
            // expected blend of both channels.
            const auto louder = (double) std::max (own.getSample (0, i), own.getSample (1, i));
            // With a link of 0.3 and divisors 2 and 4, the smaller becomes 0.7 * 2 + 0.3 * 4 = 2.6
            // and the larger stays 4. The sum is made in double and rounded to float once.
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_TRUE (sameDivisor (blended.getSample (ch, i), (float) ((1.0 - link) * own.getSample (ch, i) + link * louder)))
                    << "link " << link << ", channel " << ch << ", sample " << i;
        }
    }
}

// The upward path follows both channels' envelopes side by side: each channel
// of a stereo call gets, bit for bit, what it gets from a compressor of its
// own, with and without RMS detection, in calls of any length.
TEST (Compressor, UpwardStereoChannelsEqualEachChannelAlone)
{
    constexpr int length = 24000;
    // The sizes repeat in this order until the signal is used up; the last call gets what is left,
    // 2251 samples instead of 4096. Odd and tiny calls show that the envelopes carry over
    // correctly at any position.
    const int blockSizes[] { 512, 1, 300, 257, 3, 4096 };
    const auto input = mixedSignal (2, length);
    for (const bool rms : { false, true })
    {
        CompressorOstrel stereo, left, right;
        for (auto* c : { &stereo, &left, &right })
        {
            // The three compressors get the same settings and differ in channel count alone; the
            // large prepared block covers the longest call.
            makePlain (*c, c == &stereo ? 2 : 1, 65536);
            c->thresholdDb = -6.0;
            c->ratio = 4.3;
            c->rangeDb = 4.5;
            c->rmsDetection = rms;
            c->linearEnvelopeMix = 0.3f;
        }
        auto both = input;
        juce::AudioBuffer<float> alone[] { { 1, length }, { 1, length } };
        alone[0].copyFrom (0, 0, input, 0, 0, length);
        alone[1].copyFrom (0, 0, input, 1, 0, length);
        for (int start = 0, b = 0; start < length; ++b)
        {
            const auto n = juce::jmin (blockSizes[b % 6], length - start);
            juce::dsp::AudioBlock<float> stereoBlock (both), leftBlock (alone[0]), rightBlock (alone[1]);
            auto s = stereoBlock.getSubBlock ((size_t) start, (size_t) n);
            auto l = leftBlock.getSubBlock ((size_t) start, (size_t) n);
            auto r = rightBlock.getSubBlock ((size_t) start, (size_t) n);
            stereo.processUpwards (s);
            left.processUpwards (l);
            right.processUpwards (r);
            start += n;
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (both.getReadPointer (ch), alone[ch].getReadPointer (0), sizeof (float) * length), 0) << "rms " << rms << ", channel " << ch;
        // Guards against a comparison of idle results: the divisors must really fall below 0.7, a
        // boost of more than 3 dB. The range of 4.5 dB would allow them down to about 0.6.
        EXPECT_LT (juce::FloatVectorOperations::findMinimum (both.getReadPointer (1), length), 0.7f);
    }
}
