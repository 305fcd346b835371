#include "CompressorOstrel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/BlockMath.h"
#include "dsp/ClipDivisors.h"
#include "dsp/FastMath.h"
#include "dsp/GainLawLanes.h"

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
#endif

namespace
{
constexpr double levelFloorDb = -100.0;

// The divisor of a sample silenced by a reduction of 100 dB or more, as
// GainLawLanes::divisorsOfGains gives it (a gain of 0 held to 1e-10), NaN included.
constexpr double silencedBelowDb = -100.0;
const float silencedDivisor = (float) (1.0 / 1.0e-10);

std::uint64_t bitsOf (double v)
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// Whether every one of n values is +0, bit for bit.
bool allPositiveZero (const double* values, int n)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < n; ++i)
        bits |= bitsOf (values[i]);
    return bits == 0;
}

// Whether n values are one value, bit for bit.
bool allTheSame (const double* values, int n)
{
    std::uint64_t differs = 0;
    for (int i = 0; i < n; ++i)
        differs |= bitsOf (values[i]) ^ bitsOf (values[0]);
    return differs == 0;
}

// Both channels' divisors move by the share toward the larger of the two.
void linkDivisorsScalar (float* d0, float* d1, int from, int n, double share)
{
    for (int i = from; i < n; ++i)
    {
        const auto louder = (double) std::max (d0[i], d1[i]);
        d0[i] = (float) ((1.0 - share) * d0[i] + share * louder);
        d1[i] = (float) ((1.0 - share) * d1[i] + share * louder);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same steps four at a time (no fused multiply-add), so bit for bit the same.
__attribute__ ((target ("avx2"))) void linkDivisorsAvx2 (float* d0, float* d1, int n, double share)
{
    const auto own = _mm256_set1_pd (1.0 - share);
    const auto shared = _mm256_set1_pd (share);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto a = _mm_loadu_ps (d0 + i);
        const auto b = _mm_loadu_ps (d1 + i);
        // std::max (a, b) is b where b > a, else a.
        const auto louder = _mm256_mul_pd (shared, _mm256_cvtps_pd (_mm_max_ps (b, a)));
        _mm_storeu_ps (d0 + i, _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (own, _mm256_cvtps_pd (a)), louder)));
        _mm_storeu_ps (d1 + i, _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (own, _mm256_cvtps_pd (b)), louder)));
    }
    linkDivisorsScalar (d0, d1, i, n, share);
}
#endif

void linkDivisors (float* d0, float* d1, int n, double share)
{
#if defined(__x86_64__) || defined(__i386__)
    if (BlockMath::usesVectorUnit())
        return linkDivisorsAvx2 (d0, d1, n, share);
#endif
    linkDivisorsScalar (d0, d1, 0, n, share);
}

// Times of 1e-6 s or less stand for the field's fallback.
double timeOr (float time, double fallback)
{
    return time > 1.0e-6f ? (double) time : fallback;
}

double onePole (double time, double fs)
{
    return std::exp (-1.0 / (time * fs));
}

double clampedOnePole (double time, double fs)
{
    return std::exp (-1.0 / std::max (0.001, time * fs));
}

// Coefficient of the one-pole RMS smoother. From a quarter of the rate on the
// bilinear design turns unstable, so there the detector follows the sample.
double rmsSmoothing (double cutoffHz, double fs)
{
    if (cutoffHz >= fs / 4.0)
        return 0.0;
    const auto w = std::tan (cutoffHz * juce::MathConstants<double>::twoPi / fs);
    return juce::jlimit (0.0, 1.0, (1.0 - w) / (1.0 + w));
}

// v^(1 / n) for v > 0; the square root, exactly rounded, for the usual n of 2.
[[gnu::always_inline]] inline double rootOf (double v, double n)
{
    return n == 2.0 ? std::sqrt (v) : FastMath::exp2 (FastMath::log2 (v) / n);
}

int rampIndex (int ch)
{
    return ch == 1 ? 1 : 0;
}

} // namespace

struct CompressorOstrel::Coefficients
{
    double fs, attack, release, altRelease, adaptiveSlow, adaptiveFast;
    double adaptiveSpeedUpStep, adaptiveSlowDownStep;
    double fastRelease, slowRelease, autoUpStep, autoDownStep, autoHoldSamples;
    double smooth, transient, sustain, fastDetector, slowDetector;
    double releaseSamples, holdSamples, overAttack, overRelease, rmsCoeff;
};

CompressorOstrel::CompressorOstrel() = default;
CompressorOstrel::~CompressorOstrel() = default;

void CompressorOstrel::setContext (int newSampleRate, int newNumChannels, int maxBlockSize)
{
    sampleRate = newSampleRate;
    if (newNumChannels != numChannels || meanSquares.empty())
    {
        const auto size = (size_t) std::max (0, newNumChannels);
        meanSquares.assign (size, 0.0);
        dbEnvelope.assign (size, 0.0);
        linearEnvelope.assign (size, 0.0);
        scratch.assign ((size_t) Lane::count * size * (size_t) pieceLength, 0.0);
        divisors.assign (size, std::vector<float> ((size_t) pieceLength, 0.0f));
        restDivisors.assign (size, {});
    }
    numChannels = newNumChannels;

    // The look-ahead copy is sized here so that no block ever allocates.
    const auto copyLength = (std::max (1, maxBlockSize) + 3) / 4 * 4;
    copyBuffer.setSize (std::max (1, numChannels), copyLength);

    lookAheadDelay.prepare ({ (double) std::max (1, sampleRate), (juce::uint32) std::max (1, maxBlockSize), (juce::uint32) std::max (1, numChannels) });
    clearState();
}

void CompressorOstrel::reset()
{
    clearState();
}

void CompressorOstrel::clearState()
{
    std::fill (meanSquares.begin(), meanSquares.end(), 0.0);
    std::fill (dbEnvelope.begin(), dbEnvelope.end(), 0.0);
    std::fill (linearEnvelope.begin(), linearEnvelope.end(), 0.0);
    lookAheadDelay.reset();

    const auto fs = (double) sampleRate;
    attackCoeff = adaptiveAttack ? (double) std::exp (-1.0f / ((float) fs * adaptiveAttackSlowTime))
                                 : std::exp (-1.0 / (0.005 * fs));
    if (autoRelease)
        autoReleaseCoeff = onePole (timeOr (autoReleaseFastTime, 0.05), fs);

    for (auto* ramps : { dbRamps, linearRamps })
        for (int i = 0; i < 2; ++i)
            ramps[i] = {};
    holdCounter = autoReleaseHoldCounter = 0.0;
    transientFast = transientSlow = transientMeasure = 0.0;
}

CompressorOstrel::Coefficients CompressorOstrel::makeCoefficients() const
{
    Coefficients c {};
    const auto fs = (double) sampleRate;
    const auto fsf = (float) sampleRate;
    c.fs = fs;
    c.attack = clampedOnePole (attackTime, fs);
    c.release = clampedOnePole (releaseTime, fs);
    c.altRelease = useAltRelease ? clampedOnePole (altReleaseTime, fs) : c.release;
    c.adaptiveSlow = std::exp (-1.0f / (adaptiveAttackSlowTime * fsf));
    c.adaptiveFast = std::exp (-1.0f / (adaptiveAttackFastTime * fsf));
    c.adaptiveSpeedUpStep = (c.adaptiveFast - c.adaptiveSlow) / (adaptiveAttackSpeedUpTime * fs);
    c.adaptiveSlowDownStep = (c.adaptiveSlow - c.adaptiveFast) / (adaptiveAttackSlowDownTime * fs);
    c.fastRelease = onePole (timeOr (autoReleaseFastTime, 0.05), fs);
    c.slowRelease = onePole (timeOr (autoReleaseSlowTime, 0.2), fs);
    c.autoUpStep = (c.slowRelease - c.fastRelease) / (timeOr (autoReleaseSlowGlide, 0.1) * fs);
    c.autoDownStep = (c.fastRelease - c.slowRelease) / (timeOr (autoReleaseFastGlide, 0.05) * fs);
    c.autoHoldSamples = autoReleaseHoldTime > 1.0e-6f ? autoReleaseHoldTime * fs : 0.0;
    c.smooth = onePole (timeOr (transientSmoothTime, 0.002), fs);
    c.transient = onePole (timeOr (transientAttackTime, 0.001), fs);
    c.sustain = onePole (timeOr (sustainAttackTime, 0.01), fs);
    c.fastDetector = onePole (timeOr (transientFastTime, 0.0005), fs);
    c.slowDetector = onePole (timeOr (transientSlowTime, 0.005), fs);
    c.releaseSamples = std::max (0.001, releaseTime * fs);
    c.holdSamples = holdTime * fs;
    c.overAttack = std::exp (-1.0f / (overAttackMs / 1000.0f * fsf));
    c.overRelease = std::exp (-1.0f / (overReleaseMs / 1000.0f * fsf));
    c.rmsCoeff = rmsSmoothing (rmsCutoffHz, fs);
    return c;
}

void CompressorOstrel::processConventional (juce::dsp::AudioBlock<float>& block, bool apply, juce::dsp::AudioBlock<float>* divisorsOut)
{
    const auto length = std::min ((size_t) std::max (0, numSamples), block.getNumSamples());
    const auto channels = std::min ({ numChannels, (int) block.getNumChannels(), (int) meanSquares.size() });
    if (length == 0 || channels <= 0)
        return;

    // In pieces: levels and gains of a whole piece in vector loops, then the
    // envelopes sample by sample, then the divisors of the piece again in vector loops.
    const auto c = makeCoefficients();
    const auto quiet = quietLevels();
    for (size_t start = 0; start < length; start += (size_t) pieceLength)
    {
        const auto count = (int) std::min ((size_t) pieceLength, length - start);
        computeLevels (block, start, count, channels, c, quiet);
        followEnvelopes (count, channels, c);
        computeDivisors (count, channels);
        writeDivisors (block, start, count, channels, apply, divisorsOut);
    }
}

double* CompressorOstrel::lane (Lane which, int ch)
{
    return scratch.data() + ((size_t) which * (size_t) numChannels + (size_t) ch) * (size_t) pieceLength;
}

// Under threshold - knee / 2 the law gives share x (+0) whatever the level, so
// the samples that far under it share one result. The margin, 1e-6 dB, is far
// above the levels' error (1e-9 dB). A bound at or under the floor skips nothing.
CompressorOstrel::QuietLevels CompressorOstrel::quietLevels() const
{
    const auto kneeHalf = kneeDb > 0.0 ? kneeDb / 2.0 : 0.0;
    const auto highestDb = thresholdDb - kneeHalf - 1.0e-6;
    QuietLevels quiet {};
    quiet.magnitude = std::pow (10.0, highestDb / 20.0);
    quiet.on = quietLevelSkip && highestDb > levelFloorDb && std::isfinite (quiet.magnitude);
    if (! quiet.on)
        return quiet;

    // Four lanes, so the values are the vector loops' as well as the single-value form's.
    double over[4], reduction[4], limited[4], gain[4];
    std::fill (std::begin (over), std::end (over), quiet.magnitude);
    computeGainLaw (over, reduction, limited, gain, 4);
    quiet.over = over[0];
    quiet.limited = limited[0];
    quiet.gain = gain[0];
    return quiet;
}

void CompressorOstrel::computeLevels (const juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, const Coefficients& c,
                                      const QuietLevels& quiet)
{
    if (rmsDetection)
        detectRms (block, start, count, channels, c.rmsCoeff);

    quietPiece = quiet.on;
    pieceQuiet = quiet;
    quietLanesPending = {};
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* over = lane (Lane::over, ch);
        auto* limited = lane (Lane::limited, ch);
        auto* reduction = lane (Lane::reduction, ch);
        auto* gain = lane (Lane::gain, ch);

        if (! rmsDetection)
            GainLawLanes::magnitudes (block.getChannelPointer ((size_t) ch) + start, over, count);
        if (! quiet.on)
        {
            computeGainLaw (over, reduction, limited, gain, count);
            continue;
        }

        // Only the loud groups of four are computed, each in the same place of a vector loop.
        bool loud[pieceLength / 4];
        const auto front = GainLawLanes::gatherLoudGroups (over, count, quiet.magnitude, loud);
        // While every channel so far is quiet throughout, their lanes wait until some follower reads them.
        const auto quietSoFar = quietPiece;
        quietPiece = quietPiece && front == 0;
        if (quietPiece)
            continue;
        for (int earlier = 0; quietSoFar && earlier < ch; ++earlier)
            fillQuietLanes (earlier, count);
        computeGainLaw (over, reduction, limited, gain, front);
        if (front == count)
            continue;
        // The reductions are not read after this.
        double* const read[] { over, limited, gain };
        const double quietValues[] { quiet.over, quiet.limited, quiet.gain };
        GainLawLanes::scatterLoudGroups (read, quietValues, 3, count, loud, front);
    }

    if (quietPiece)
        quietLanesPending = { count, channels };
}

// What scatterLoudGroups gives a channel with no loud group.
void CompressorOstrel::fillQuietLanes (int ch, int count)
{
    std::fill (lane (Lane::over, ch), lane (Lane::over, ch) + count, pieceQuiet.over);
    std::fill (lane (Lane::limited, ch), lane (Lane::limited, ch) + count, pieceQuiet.limited);
    std::fill (lane (Lane::gain, ch), lane (Lane::gain, ch) + count, pieceQuiet.gain);
}

// Before a follower reads the lanes of a piece that is quiet throughout.
void CompressorOstrel::fillPendingQuietLanes()
{
    for (int ch = 0; ch < quietLanesPending.channels; ++ch)
        fillQuietLanes (ch, quietLanesPending.count);
    quietLanesPending = {};
}

void CompressorOstrel::computeGainLaw (double* over, double* reduction, double* limited, double* gain, int count) const
{
    const GainLawLanes::Law law { thresholdDb, kneeDb, 1.0 - 1.0 / ratio, rangeDb };
    BlockMath::gainToDecibelsFlooredClose (over, over, count, levelFloorDb);
    if (ratioBoost)
        computeBoostedReductions (count, law, over, reduction, limited, gain);
    else
        GainLawLanes::reductions (over, law, over, reduction, limited, count);

    BlockMath::decibelsToGainClose (reduction, gain, count);
    GainLawLanes::silenceDeepReductions (reduction, gain, count);
}

// The ratio rises with the overshoot: its exponentials of the piece go into the
// gain lane until the gains replace them.
void CompressorOstrel::computeBoostedReductions (int count, const GainLawLanes::Law& law, double* over, double* reduction, double* limited,
                                                 double* gain) const
{
    for (int i = 0; i < count; ++i)
        over[i] -= thresholdDb;
    for (int i = 0; i < count; ++i)
        gain[i] = over[i] * (-1.4426950408889634 / 6.0);
    BlockMath::exp2 (gain, gain, count);

    GainLawLanes::boostedReductions (over, gain, law, ratio, (double) ratioBoostAmount, reduction, limited, count);
}

// The detected levels into the over lanes. The smoother runs on the mean
// square, so the square roots leave the chain of dependent steps and go through
// in a vector loop after it; two channels' chains run side by side.
void CompressorOstrel::detectRms (const juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, double a)
{
    const auto b = 1.0 - a;
    int ch = 0;
    for (; ch + 2 <= channels; ch += 2)
    {
        const auto* x0 = block.getChannelPointer ((size_t) ch) + start;
        const auto* x1 = block.getChannelPointer ((size_t) ch + 1) + start;
        auto* over0 = lane (Lane::over, ch);
        auto* over1 = lane (Lane::over, ch + 1);
        auto q0 = meanSquares[(size_t) ch];
        auto q1 = meanSquares[(size_t) ch + 1];
        for (int i = 0; i < count; ++i)
        {
            over0[i] = q0 = q0 * a + (double) x0[i] * x0[i] * b;
            over1[i] = q1 = q1 * a + (double) x1[i] * x1[i] * b;
        }
        meanSquares[(size_t) ch] = q0;
        meanSquares[(size_t) ch + 1] = q1;
    }
    for (; ch < channels; ++ch)
    {
        const auto* x = block.getChannelPointer ((size_t) ch) + start;
        auto* over = lane (Lane::over, ch);
        auto q = meanSquares[(size_t) ch];
        for (int i = 0; i < count; ++i)
            over[i] = q = q * a + (double) x[i] * x[i] * b;
        meanSquares[(size_t) ch] = q;
    }
    for (ch = 0; ch < channels; ++ch)
        BlockMath::squareRoots (lane (Lane::over, ch), lane (Lane::over, ch), count);
}

// The timing and the two envelopes, one sample frame at a time: the attack and
// release coefficients are shared, so channel 0's updates are seen by channel 1.
void CompressorOstrel::followEnvelopes (int count, int channels, const Coefficients& c)
{
    if (const auto follower = plainFollowerFor (channels))
        return (this->*follower) (count, c);
    fillPendingQuietLanes();

    for (int i = 0; i < count; ++i)
    {
        bool held = false;
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto over = lane (Lane::over, ch)[i];
            const auto limited = lane (Lane::limited, ch)[i];
            updateTiming ({ adaptiveAttack, holdEnabled, holdInstantAttack, overTiming }, ch, over, c, attackCoeff, releaseCoeff,
                          holdCounter, held);

            if (transientAttack)
                applyTransientAttack (ch, limited, c);
            if (autoRelease && ch == 0)
                updateAutoRelease (limited, c);

            auto release = releaseCoeff;
            if (depthRelease && ! held)
                release = depthReleaseCoefficient (dbEnvelope[(size_t) ch], c);
            if (! held && autoRelease && ! (over > 0.0 && overTiming))
                release = (1.0 - autoReleaseMix) * release + autoReleaseMix * autoReleaseCoeff;
            releaseCoeff = release;

            lane (Lane::envelope, ch)[i] = followDbEnvelope (ch, limited);
            // The hold freezes the linear envelope too, so the whole reduction holds.
            const auto frozen = held && ! overTiming;
            lane (Lane::linear, ch)[i] = followLinearEnvelope (ch, lane (Lane::gain, ch)[i], frozen ? 1.0 : c.altRelease);
        }
    }
}

// The same steps as followEnvelopes with the options that are off compiled
// out and the state in locals; the attack is shape 0's one-pole step.
// Five pointers serve both channels, so none is spilled from the registers.
CompressorOstrel::FollowerLanes CompressorOstrel::followerLanes()
{
    const FollowerLanes lanes { lane (Lane::over, 0), lane (Lane::limited, 0), lane (Lane::gain, 0), lane (Lane::envelope, 0),
                                lane (Lane::linear, 0) };
    jassert (numChannels < 2 || lane (Lane::over, 1) == lanes.over + pieceLength);
    return lanes;
}

void CompressorOstrel::endPlainFollow (int releasedDb, int releasedLinear, double attack, double release, double counter)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        // A release step ends a shape 1 ramp left from earlier blocks.
        if ((releasedDb >> ch) & 1)
            dbRamps[rampIndex (ch)].remaining = 0;
        if ((releasedLinear >> ch) & 1)
            linearRamps[rampIndex (ch)].remaining = 0;
    }
    attackCoeff = attack;
    releaseCoeff = release;
    holdCounter = counter;
}

template <bool adaptive, bool hold, bool over, bool depth, int channels>
void CompressorOstrel::followPlainEnvelopes (int count, const Coefficients& coefficients)
{
    fillPendingQuietLanes();
    // Copied, so the lanes' stores cannot alias them and they stay in registers.
    const auto c = coefficients;
    const auto lanes = followerLanes();
    double e[channels], l[channels];
    for (int ch = 0; ch < channels; ++ch)
    {
        e[ch] = dbEnvelope[(size_t) ch];
        l[ch] = linearEnvelope[(size_t) ch];
    }
    auto attack = attackCoeff;
    auto release = releaseCoeff;
    auto counter = holdCounter;
    int releasedDb = 0, releasedLinear = 0;

    for (int i = 0; i < count; ++i)
    {
        bool held = false;
#pragma GCC unroll 2
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto o = lanes.over[ch * pieceLength + i];
            const auto limited = lanes.limited[ch * pieceLength + i];
            updateTiming ({ adaptive, hold, holdInstantAttack, over }, ch, o, c, attack, release, counter, held);
            if constexpr (depth)
                if (! held)
                    release = depthReleaseCoefficient (e[ch], c);

            if (limited <= e[ch])
            {
                releasedDb |= 1 << ch;
                e[ch] = limited * (1.0 - release) + e[ch] * release;
            }
            else
            {
                e[ch] = limited * (1.0 - attack) + e[ch] * attack;
            }
            lanes.envelope[ch * pieceLength + i] = e[ch];

            const auto frozen = held && ! over;
            const auto linearRelease = frozen ? 1.0 : c.altRelease;
            const auto g = lanes.gain[ch * pieceLength + i];
            l[ch] = std::max (0.0, l[ch]);
            if (g <= l[ch])
            {
                releasedLinear |= 1 << ch;
                l[ch] = g * (1.0 - linearRelease) + l[ch] * linearRelease;
            }
            else
            {
                l[ch] = g * (1.0 - attack) + l[ch] * attack;
            }
            lanes.linear[ch * pieceLength + i] = l[ch];
        }
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        dbEnvelope[(size_t) ch] = e[ch];
        linearEnvelope[(size_t) ch] = l[ch];
    }
    endPlainFollow (releasedDb, releasedLinear, attack, release, counter);
}

// Without the floor and a cap under 1, and with a scale of at least 0, the depth
// release's q is 1, and so its coefficient the plain release, where scale x envelope <= 1.
bool CompressorOstrel::plainDepthReleaseAtOne() const
{
    return ! depthReleaseFloor && ! (depthReleaseCap && ! (depthReleaseMax >= 1.0f)) && depthReleaseScale >= 0.0f;
}

template <bool adaptive, bool hold, bool over, bool depth>
void CompressorOstrel::followPlainEnvelopeSingle (int count, const Coefficients& c)
{
    if constexpr (! adaptive)
        if (followQuietSingle (count, hold, depth, c))
            return;
    followPlainEnvelopes<adaptive, hold, over, depth, 1> (count, c);
}

// One channel under the threshold throughout, with the hold over: the pair's quiet
// steps (followSteadyPair) for its one lane. The decibel envelope then only falls,
// so a depth release that gives the plain release at its start gives it throughout.
bool CompressorOstrel::followQuietSingle (int count, bool hold, bool depth, const Coefficients& c)
{
    auto e = dbEnvelope[0];
    auto l = linearEnvelope[0];
    if (count <= 0 || (hold && ! (holdCounter >= c.holdSamples)) || std::signbit (e) || ! (e >= 0.0) || ! (c.release >= 0.0)
        || ! (c.release <= 1.0))
        return false;
    if (depth && ! (plainDepthReleaseAtOne() && depthReleaseScale * e <= 1.0))
        return false;

    const auto lanes = followerLanes();
    if (! quietPiece)
    {
        bool overshoot = false;
        for (int i = 0; i < count; ++i)
            overshoot |= lanes.over[i] > 0.0;
        if (overshoot || ! allPositiveZero (lanes.limited, count) || ! allTheSame (lanes.gain, count))
            return false;
    }
    else if (pieceQuiet.over > 0.0 || bitsOf (pieceQuiet.limited) != 0)
    {
        return false;
    }

    // The linear envelope stays where one step toward its constant target leaves it.
    const auto g = quietPiece ? pieceQuiet.gain : lanes.gain[0];
    const auto atLeastZero = std::max (0.0, l);
    const auto releasing = g <= atLeastZero;
    const auto step = releasing ? c.altRelease : c.attack;
    if (bitsOf (g * (1.0 - step) + atLeastZero * step) != bitsOf (l))
        return false;

    for (int i = 0; i < count; ++i)
    {
        e *= c.release;
        lanes.envelope[i] = e;
    }
    std::fill (lanes.linear, lanes.linear + count, l);
    dbEnvelope[0] = e;
    endPlainFollow (1, releasing ? 1 : 0, c.attack, c.release, hold ? holdCounter + count : holdCounter);
    return true;
}

#if defined(__SSE2__)
namespace
{
// Two lanes from a lane pair's two channels, pieceLength apart.
[[gnu::always_inline]] inline __m128d loadPair (const double* channel0, int i, int stride)
{
    return _mm_loadh_pd (_mm_load_sd (channel0 + i), channel0 + stride + i);
}

[[gnu::always_inline]] inline void storePair (double* channel0, int i, int stride, __m128d v)
{
    _mm_storel_pd (channel0 + i, v);
    _mm_storeh_pd (channel0 + stride + i, v);
}

// Each lane's step: its release where its bit is set, else its attack. The bits come
// from the comparison of the lanes, so the choice is a branch the processor predicts
// and the chain of dependent steps stays one multiplication and one addition long.
[[gnu::always_inline]] inline __m128d stepsFor (int bits, double attack0, double release0, double attack1, double release1)
{
    const auto s0 = (bits & 1) != 0 ? release0 : attack0;
    const auto s1 = (bits & 2) != 0 ? release1 : attack1;
    return _mm_set_pd (s1, s0);
}

// One envelope's step for both lanes toward their targets: each lane's release where
// its target is at most its envelope (its bit goes into released), else its attack.
[[gnu::always_inline]] inline __m128d stepPair (__m128d target, __m128d envelope, int& released, double attack0, double release0,
                                                double attack1, double release1)
{
    const auto bits = _mm_movemask_pd (_mm_cmple_pd (target, envelope));
    released |= bits;
    const auto steps = stepsFor (bits, attack0, release0, attack1, release1);
    return _mm_add_pd (_mm_mul_pd (target, _mm_sub_pd (_mm_set1_pd (1.0), steps)), _mm_mul_pd (envelope, steps));
}

// a where the mask is set, else b.
[[gnu::always_inline]] inline __m128d selectPair (__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b));
}

// stepPair with each lane's steps in vectors: both steps are taken and the comparison
// picks one, so each lane's value is still the one step's operations.
[[gnu::always_inline]] inline __m128d stepPairBy (__m128d target, __m128d envelope, int& released, __m128d attacks, __m128d releases)
{
    const auto releasing = _mm_cmple_pd (target, envelope);
    released |= _mm_movemask_pd (releasing);
    const auto one = _mm_set1_pd (1.0);
    const auto step = [&] (__m128d s) { return _mm_add_pd (_mm_mul_pd (target, _mm_sub_pd (one, s)), _mm_mul_pd (envelope, s)); };
    return selectPair (releasing, step (releases), step (attacks));
}

// With every target +0 and both envelopes at or above +0, every step is a release
// and its first product, 0 x (1 - release), is +0, which adds nothing: each step is
// the envelope times the release alone.
bool releasesToZero (bool targetsZero, __m128d envelope, double release)
{
    const bool atOrAboveZero = _mm_movemask_pd (envelope) == 0 && _mm_movemask_pd (_mm_cmpge_pd (envelope, _mm_setzero_pd())) == 3;
    return atOrAboveZero && release >= 0.0 && release <= 1.0 && targetsZero;
}

// Whether the envelopes stay as they are: with constant targets, a step that gives them
// back bit for bit gives them back at every later step too. released gets its bits.
bool staysAtRest (bool targetsConstant, __m128d targets, __m128d envelope, double attack, double release, int& released)
{
    if (! targetsConstant)
        return false;
    int bits = 0;
    const auto next = stepPair (targets, _mm_max_pd (envelope, _mm_setzero_pd()), bits, attack, release, attack, release);
    if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (_mm_castpd_si128 (next), _mm_castpd_si128 (envelope))) != 0xffff)
        return false;
    released = bits;
    return true;
}
} // namespace

// followPlainEnvelopes' steps for two channels: the timing channel by channel as
// there (it never reads the envelopes this frame changes), then each envelope's
// step for both channels in one vector, the same operations lane by lane. A depth
// release that varies is left to followPlainEnvelopes: its coefficient is computed
// from each channel's envelope in the chain of dependent steps, and taking it out
// of a lane and putting it back lengthens that chain.
template <bool adaptive, bool hold, bool over, bool depthAtOne>
void CompressorOstrel::followPlainEnvelopePair (int count, const Coefficients& coefficients)
{
    if constexpr (! adaptive)
        if (isSteadyPair (count, hold, coefficients))
            return followSteadyPair (count, hold, coefficients);

    if constexpr (! adaptive && hold && over)
        return followHeldOvershootPair<depthAtOne> (count, coefficients);

    fillPendingQuietLanes();
    const auto c = coefficients;
    const auto lanes = followerLanes();
    constexpr int stride = pieceLength;

    auto e = _mm_loadu_pd (dbEnvelope.data());
    auto l = _mm_loadu_pd (linearEnvelope.data());
    const auto zero = _mm_setzero_pd();
    auto attack = attackCoeff;
    auto release = releaseCoeff;
    auto counter = holdCounter;
    int releasedDb = 0, releasedLinear = 0;

    for (int i = 0; i < count; ++i)
    {
        bool held = false;
        double attacks[2], releases[2], linearReleases[2];
#pragma GCC unroll 2
        for (int ch = 0; ch < 2; ++ch)
        {
            updateTiming ({ adaptive, hold, holdInstantAttack, over }, ch, lanes.over[ch * stride + i], c, attack, release, counter, held);
            if constexpr (depthAtOne)
                if (! held)
                    release = c.release;
            attacks[ch] = attack;
            releases[ch] = release;
            linearReleases[ch] = held && ! over ? 1.0 : c.altRelease;
        }

        e = stepPair (loadPair (lanes.limited, i, stride), e, releasedDb, attacks[0], releases[0], attacks[1], releases[1]);
        storePair (lanes.envelope, i, stride, e);
        l = stepPair (loadPair (lanes.gain, i, stride), _mm_max_pd (l, zero), releasedLinear, attacks[0], linearReleases[0], attacks[1],
                      linearReleases[1]);
        storePair (lanes.linear, i, stride, l);
    }

    _mm_storeu_pd (dbEnvelope.data(), e);
    _mm_storeu_pd (linearEnvelope.data(), l);
    endPlainFollow (releasedDb, releasedLinear, attack, release, counter);
}

// updateTiming's steps for both channels of a frame at once: channel 0 counts the frame
// and an overshoot in a channel starts the count again; an overshoot takes the overshoot
// attack and release; with depthAtOne a channel not held (neither it nor channel 0 before
// it) takes the plain release.
template <bool depthAtOne>
void CompressorOstrel::followHeldOvershootPair (int count, const Coefficients& coefficients)
{
    fillPendingQuietLanes();
    const auto c = coefficients;
    const auto lanes = followerLanes();
    constexpr int stride = pieceLength;
    const auto zero = _mm_setzero_pd();
    const auto one = _mm_set1_pd (1.0);
    const auto plainAttacks = _mm_set1_pd (c.attack);
    const auto plainReleases = _mm_set1_pd (c.release);
    const auto overAttacks = _mm_set1_pd (c.overAttack);
    const auto overReleases = _mm_set1_pd (c.overRelease);
    const auto linearReleases = _mm_set1_pd (c.altRelease);
    const auto holdSamples = _mm_set1_pd (c.holdSamples);

    auto e = _mm_loadu_pd (dbEnvelope.data());
    auto l = _mm_loadu_pd (linearEnvelope.data());
    auto counter = _mm_set_sd (holdCounter);
    auto attacks = _mm_set1_pd (attackCoeff);
    auto releases = _mm_set1_pd (releaseCoeff);
    int releasedDb = 0, releasedLinear = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto overshoots = _mm_cmpgt_pd (loadPair (lanes.over, i, stride), zero);
        const auto afterFirst = _mm_andnot_pd (overshoots, _mm_add_sd (counter, one));
        counter = _mm_andnot_pd (_mm_unpackhi_pd (overshoots, overshoots), afterFirst);
        attacks = selectPair (overshoots, overAttacks, plainAttacks);
        releases = selectPair (overshoots, overReleases, plainReleases);
        if constexpr (depthAtOne)
        {
            const auto holding = _mm_cmplt_pd (_mm_unpacklo_pd (afterFirst, counter), holdSamples);
            releases = selectPair (_mm_or_pd (holding, _mm_unpacklo_pd (zero, holding)), releases, plainReleases);
        }

        e = stepPairBy (loadPair (lanes.limited, i, stride), e, releasedDb, attacks, releases);
        storePair (lanes.envelope, i, stride, e);
        l = stepPairBy (loadPair (lanes.gain, i, stride), _mm_max_pd (l, zero), releasedLinear, attacks, linearReleases);
        storePair (lanes.linear, i, stride, l);
    }

    _mm_storeu_pd (dbEnvelope.data(), e);
    _mm_storeu_pd (linearEnvelope.data(), l);
    // The timing as the last channel's step left it.
    endPlainFollow (releasedDb, releasedLinear, _mm_cvtsd_f64 (_mm_unpackhi_pd (attacks, attacks)),
                    _mm_cvtsd_f64 (_mm_unpackhi_pd (releases, releases)), _mm_cvtsd_f64 (counter));
}

template <bool adaptive, bool hold, bool over>
void CompressorOstrel::followDepthPair (int count, const Coefficients& c)
{
    if (depthReleaseStaysPlain (count))
        return followPlainEnvelopePair<adaptive, hold, over, true> (count, c);
    followPlainEnvelopes<adaptive, hold, over, true, 2> (count, c);
}

// Its coefficient is then the plain release wherever scale x envelope <= 1. Each
// envelope of the piece lies between the one it starts from and the piece's targets,
// but for roundings that stay far under the margin while the values are within 10^4 dB.
bool CompressorOstrel::depthReleaseStaysPlain (int count)
{
    if (! plainDepthReleaseAtOne())
        return false;
    const auto highest = _mm_set1_pd (1.0 / (double) depthReleaseScale - 1.0e-6);
    const auto lowest = _mm_set1_pd (-1.0e4);
    // All comparisons ordered, so a NaN is outside.
    auto inside = _mm_cmpeq_pd (highest, highest);
    const auto include = [&] (__m128d v) { inside = _mm_and_pd (inside, _mm_and_pd (_mm_cmple_pd (v, highest), _mm_cmpge_pd (v, lowest))); };
    include (_mm_loadu_pd (dbEnvelope.data()));
    if (quietPiece)
    {
        include (_mm_set1_pd (pieceQuiet.limited));
        return _mm_movemask_pd (inside) == 3;
    }
    // Whole lanes at once, with no early exit.
    const auto* limited = lane (Lane::limited, 0);
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        include (_mm_loadu_pd (limited + i));
        include (_mm_loadu_pd (limited + pieceLength + i));
    }
    for (; i < count; ++i)
        include (loadPair (limited, i, pieceLength));
    return _mm_movemask_pd (inside) == 3;
}

bool CompressorOstrel::isSteadyPair (int count, bool hold, const Coefficients& c)
{
    if (count <= 0 || (hold && ! (holdCounter >= c.holdSamples)))
        return false;
    if (quietPiece)
        return ! (pieceQuiet.over > 0.0);
    // Whole lanes at once, with no early exit, so the loop goes in vectors.
    const auto* over = lane (Lane::over, 0);
    bool overshoot = false;
    for (int i = 0; i < count; ++i)
        overshoot |= (over[i] > 0.0) | (over[pieceLength + i] > 0.0);
    return ! overshoot;
}

// Every frame's timing is then the plain attack and release, the same for both
// channels, and a hold's counter only counts: the loop is the envelopes' arithmetic
// and each lane's choice of step, the same operations.
void CompressorOstrel::followSteadyPair (int count, bool hold, const Coefficients& coefficients)
{
    const auto c = coefficients;
    const auto lanes = followerLanes();
    constexpr int stride = pieceLength;
    const auto zero = _mm_setzero_pd();

    auto e = _mm_loadu_pd (dbEnvelope.data());
    auto l = _mm_loadu_pd (linearEnvelope.data());
    int releasedDb = 0, releasedLinear = 0;
    // Under the threshold, as most of the time: the decibel envelopes' chain is one
    // multiplication long instead of two operations, and the linear ones are filled in.
    // A quiet piece's lanes hold the quiet levels' values throughout.
    const auto targetsZero = quietPiece ? bitsOf (pieceQuiet.limited) == 0
                                        : allPositiveZero (lanes.limited, count) && allPositiveZero (lanes.limited + stride, count);
    const auto gainsConstant = quietPiece || (allTheSame (lanes.gain, count) && allTheSame (lanes.gain + stride, count));
    const auto firstGains = quietPiece ? _mm_set1_pd (pieceQuiet.gain) : loadPair (lanes.gain, 0, stride);
    if (releasesToZero (targetsZero, e, c.release) && staysAtRest (gainsConstant, firstGains, l, c.attack, c.altRelease, releasedLinear))
    {
        const auto release = _mm_set1_pd (c.release);
        for (int i = 0; i < count; ++i)
        {
            e = _mm_mul_pd (e, release);
            storePair (lanes.envelope, i, stride, e);
        }
        releasedDb = 3;
        std::fill (lanes.linear, lanes.linear + count, _mm_cvtsd_f64 (l));
        std::fill (lanes.linear + stride, lanes.linear + stride + count, _mm_cvtsd_f64 (_mm_unpackhi_pd (l, l)));
    }
    else
    {
        fillPendingQuietLanes();
        for (int i = 0; i < count; ++i)
        {
            e = stepPair (loadPair (lanes.limited, i, stride), e, releasedDb, c.attack, c.release, c.attack, c.release);
            storePair (lanes.envelope, i, stride, e);
            l = stepPair (loadPair (lanes.gain, i, stride), _mm_max_pd (l, zero), releasedLinear, c.attack, c.altRelease, c.attack,
                          c.altRelease);
            storePair (lanes.linear, i, stride, l);
        }
    }

    _mm_storeu_pd (dbEnvelope.data(), e);
    _mm_storeu_pd (linearEnvelope.data(), l);
    // A frame counts once, so the counter goes up by the frames, a whole number, exactly.
    endPlainFollow (releasedDb, releasedLinear, c.attack, c.release, hold ? holdCounter + count : holdCounter);
}
#endif

template <size_t... index>
const CompressorOstrel::PlainFollower* CompressorOstrel::plainFollowers (std::index_sequence<index...>)
{
#if defined(__SSE2__)
    static constexpr PlainFollower table[] {
        (index & 16) == 0 ? &CompressorOstrel::followPlainEnvelopeSingle<(index & 1) != 0, (index & 2) != 0, (index & 4) != 0, (index & 8) != 0>
        : (index & 8) != 0 ? &CompressorOstrel::followDepthPair<(index & 1) != 0, (index & 2) != 0, (index & 4) != 0>
                           : &CompressorOstrel::followPlainEnvelopePair<(index & 1) != 0, (index & 2) != 0, (index & 4) != 0, false>...
    };
#else
    static constexpr PlainFollower table[] { &CompressorOstrel::followPlainEnvelopes<(index & 1) != 0, (index & 2) != 0, (index & 4) != 0,
                                                                                     (index & 8) != 0, (index & 16) != 0 ? 2 : 1>... };
#endif
    return table;
}

CompressorOstrel::PlainFollower CompressorOstrel::plainFollowerFor (int channels) const
{
    if (transientAttack || autoRelease || attackShape != 0 || channels < 1 || channels > 2)
        return nullptr;
    const auto index = (adaptiveAttack ? 1 : 0) | (holdEnabled ? 2 : 0) | (overTiming ? 4 : 0) | (depthRelease ? 8 : 0) | (channels == 2 ? 16 : 0);
    return plainFollowers (std::make_index_sequence<32>())[index];
}

void CompressorOstrel::computeDivisors (int count, int channels)
{
    // Groups of eight, as the single-precision conversions take them (the double
    // ones take four); the last count % 8 values are always converted.
    constexpr int group = 8;
    const auto groups = count / group;
    for (int ch = 0; ch < channels; ++ch)
    {
        if (! restDivisorSkip || groups == 0)
        {
            convertDivisorRange (ch, 0, count);
            continue;
        }

        const auto* e = lane (Lane::envelope, ch);
        const auto* linear = lane (Lane::linear, ch);
        const auto& rest = restDivisorOf (ch, e[count - 1], linear[count - 1]);
        bool atRest[pieceLength / group];
        GainLawLanes::markRestGroups (e, rest.envelope, linearEnvelopeMix == 0.0f ? nullptr : linear, rest.linear, count, atRest);

        // Each run of other groups is converted at its own place, so every group is the one the full conversion sees.
        auto* d = divisors[(size_t) ch].data();
        auto runStart = -1;
        for (int g = 0; g < groups; ++g)
        {
            if (! atRest[g])
            {
                runStart = runStart < 0 ? group * g : runStart;
                continue;
            }
            if (runStart >= 0)
                convertDivisorRange (ch, runStart, group * g);
            runStart = -1;
            std::fill (d + group * g, d + group * g + group, rest.divisor);
        }
        const auto tailStart = runStart >= 0 ? runStart : group * groups;
        if (tailStart < count)
            convertDivisorRange (ch, tailStart, count);
    }

    if (channels >= 2 && stereoLink > 1.0e-8)
        linkDivisors (divisors[0].data(), divisors[1].data(), count, std::min (1.0, stereoLink));
}

void CompressorOstrel::convertDivisorRange (int ch, int from, int to)
{
    convertDivisors (lane (Lane::envelope, ch) + from, lane (Lane::linear, ch) + from, lane (Lane::over, ch) + from,
                     lane (Lane::gain, ch) + from, divisors[(size_t) ch].data() + from, to - from);
}

void CompressorOstrel::convertDivisors (const double* envelope, double* linearDb, double* negated, double* gain, float* d, int n) const
{
    // Without a share in the result the linear envelope only keeps its state: no logarithm.
    if (linearEnvelopeMix == 0.0f)
        std::fill (linearDb, linearDb + n, 0.0);
    else if (singlePrecisionDivisors)
        BlockMath::gainToDecibelsFlooredSingle (linearDb, linearDb, n, levelFloorDb);
    else
        BlockMath::gainToDecibelsFlooredClose (linearDb, linearDb, n, levelFloorDb);

    GainLawLanes::negatedReductions (envelope, linearDb, (double) linearEnvelopeMix, makeupDb, negated, n);
    if (singlePrecisionDivisors)
    {
        // 1 / gain straight from the decibels, no division.
        BlockMath::decibelsToReciprocalGainSingle (negated, d, n, silencedBelowDb, silencedDivisor);
    }
    else
    {
        BlockMath::decibelsToGainClose (negated, gain, n);
        GainLawLanes::divisorsOfGains (negated, gain, d, n);
    }
}

// Converted from a whole group of the pair, so the divisor is the one every such group gets.
const CompressorOstrel::RestDivisor& CompressorOstrel::restDivisorOf (int ch, double envelope, double linear)
{
    const auto same = [] (auto a, auto b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    auto& rest = restDivisors[(size_t) ch];
    if (linearEnvelopeMix == 0.0f)
        linear = 0.0;
    if (rest.known && same (rest.envelope, envelope) && same (rest.linear, linear) && same (rest.makeupDb, makeupDb)
        && same (rest.mix, linearEnvelopeMix) && rest.single == singlePrecisionDivisors)
        return rest;

    constexpr int group = 8;
    double envelopes[group], linears[group], negated[group], gains[group];
    float d[group];
    std::fill (std::begin (envelopes), std::end (envelopes), envelope);
    std::fill (std::begin (linears), std::end (linears), linear);
    convertDivisors (envelopes, linears, negated, gains, d, group);
    rest = { envelope, linear, makeupDb, linearEnvelopeMix, singlePrecisionDivisors, true, d[0] };
    return rest;
}

void CompressorOstrel::writeDivisors (juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, bool apply,
                                      juce::dsp::AudioBlock<float>* divisorsOut)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* d = divisors[(size_t) ch].data();
        auto* samples = block.getChannelPointer ((size_t) ch) + start;
        if (apply)
            ClipDivisors::divide (samples, d, count);
        else
            std::copy (d, d + count, samples);

        if (divisorsOut == nullptr || (size_t) ch >= divisorsOut->getNumChannels() || start >= divisorsOut->getNumSamples())
            continue;
        const auto outCount = (int) std::min ((size_t) count, divisorsOut->getNumSamples() - start);
        std::copy (d, d + outCount, divisorsOut->getChannelPointer ((size_t) ch) + start);
    }
}

[[gnu::always_inline]] inline void CompressorOstrel::updateTiming (const Timing& options, int ch, double over, const Coefficients& c,
                                                                   double& attack, double& release, double& counter, bool& held)
{
    if (! options.adaptive)
        attack = c.attack;
    else if (ch == 0)
        attack = over > 0.0 ? std::max (c.adaptiveFast, attack + c.adaptiveSpeedUpStep)
                            : std::min (c.adaptiveSlow, attack + c.adaptiveSlowDownStep);

    release = c.release;

    if (options.hold)
    {
        if (over > 0.0)
        {
            counter = 0.0;
            if (options.holdInstantAttack)
                attack = 0.0;
        }
        else
        {
            // Counted once per sample frame, so a hold lasts holdTime whatever the channel count.
            if (ch == 0)
                counter += 1.0;
            if (options.holdInstantAttack)
                attack = c.attack;
        }

        if (counter < c.holdSamples)
        {
            release = 1.0;
            held = true;
        }
    }

    if (options.over)
    {
        attack = over > 0.0 ? c.overAttack : c.attack;
        release = over > 0.0 ? c.overRelease : c.release;
    }
}

void CompressorOstrel::applyTransientAttack (int ch, double reduction, const Coefficients& c)
{
    if (ch == 0)
    {
        const auto u = std::max (0.0, -reduction);
        transientFast = transientFast * c.fastDetector + u * (1.0 - c.fastDetector);
        transientSlow = transientSlow * c.slowDetector + u * (1.0 - c.slowDetector);
        const auto contrast = juce::jlimit (0.0, 1.0, (transientFast - transientSlow) / (transientFast + 1.0e-10));
        transientMeasure = transientMeasure * c.smooth + contrast * (1.0 - c.smooth);
    }
    const auto follow = transientMeasure * c.transient + (1.0 - transientMeasure) * c.sustain;
    attackCoeff = (1.0 - transientAttackMix) * attackCoeff + follow * transientAttackMix;
}

void CompressorOstrel::updateAutoRelease (double reduction, const Coefficients& c)
{
    if (reduction <= dbEnvelope[0])
    {
        autoReleaseHoldCounter += 1.0;
        const bool waiting = autoReleaseHold && autoReleaseHoldCounter < c.autoHoldSamples;
        if (! waiting)
            autoReleaseCoeff += c.autoUpStep;
    }
    else
    {
        autoReleaseHoldCounter = 0.0;
        autoReleaseCoeff += c.autoDownStep;
    }
    autoReleaseCoeff = juce::jlimit (std::min (c.fastRelease, c.slowRelease), std::max (c.fastRelease, c.slowRelease), autoReleaseCoeff);
}

[[gnu::always_inline]] inline double CompressorOstrel::depthReleaseCoefficient (double envelope, const Coefficients& c) const
{
    auto q = std::max (depthReleaseFloor ? 0.01 : 1.0, depthReleaseScale * envelope);
    if (depthReleaseCurve > 0.0f && q >= 1.0)
        q = (q > 1.0 ? rootOf (q - 1.0, depthReleaseCurve + 1.0) : 0.0) + 1.0;
    if (depthReleaseFloor)
        q = std::max ((double) depthReleaseMin, q);
    if (depthReleaseCap)
        q = std::min ((double) depthReleaseMax, q);
    return q != 1.0 ? FastMath::padeExpOfNegativeReciprocal (q * c.releaseSamples) : c.release;
}

[[gnu::always_inline]] inline double CompressorOstrel::followDbEnvelope (int ch, double reduction)
{
    auto& e = dbEnvelope[(size_t) ch];
    auto& ramp = dbRamps[rampIndex (ch)];
    if (reduction <= e)
    {
        ramp.remaining = 0;
        e = reduction * (1.0 - releaseCoeff) + e * releaseCoeff;
    }
    else
    {
        e = attackToward (e, reduction, 10.0, ramp);
    }
    return e;
}

[[gnu::always_inline]] inline double CompressorOstrel::followLinearEnvelope (int ch, double g, double releaseCoeffLinear)
{
    auto& l = linearEnvelope[(size_t) ch];
    auto& ramp = linearRamps[rampIndex (ch)];
    l = std::max (0.0, l);
    if (g <= l)
    {
        ramp.remaining = 0;
        l = g * (1.0 - releaseCoeffLinear) + l * releaseCoeffLinear;
    }
    else
    {
        l = attackToward (l, g, 0.2, ramp);
    }
    return l;
}

// One attack step toward target; shape3Scale is the difference at which
// shape 3 reaches its fastest coefficient.
[[gnu::always_inline]] inline double CompressorOstrel::attackToward (double current, double target, double shape3Scale, Ramp& ramp) const
{
    const auto a = attackCoeff;
    switch (attackShape)
    {
        case 1:
        {
            auto count = ramp.remaining;
            if (count < 1)
            {
                count = std::max (1, (int) (std::max (1.0, -1.0 / std::log (juce::jlimit (0.0001, 0.9999, a))) + 0.5));
                ramp.target = target;
                ramp.step = (target - current) / count;
            }
            const auto next = current + ramp.step;
            ramp.remaining = count - 1;
            const bool passed = ramp.step >= 0.0 ? next > ramp.target : next < ramp.target;
            return (count <= 1 || passed) ? ramp.target : next;
        }
        case 2:
        {
            const auto k = juce::jlimit (0.0, 0.99, 3.0 * (1.0 - a) / (std::abs (target - current) + 1.0e-10));
            return k * current + (1.0 - k) * target;
        }
        case 3:
        {
            const auto k = std::min (0.99, std::max (a, (1.0 - a) * std::min (0.9, std::abs (target - current) / shape3Scale) + a));
            return k * current + (1.0 - k) * target;
        }
        default:
            return target * (1.0 - a) + current * a;
    }
}

void CompressorOstrel::processVer2ProcessedAudio (juce::dsp::AudioBlock<float>& block, int newNumSamples, juce::dsp::AudioBlock<float>* divisorsOut)
{
    numSamples = newNumSamples;
    if (lookAheadSamples < 1)
    {
        processConventional (block, true, divisorsOut);
        return;
    }

    const auto total = std::min (std::max (0, newNumSamples), (int) block.getNumSamples());
    const auto channels = std::min ({ numChannels, (int) block.getNumChannels(), copyBuffer.getNumChannels() });
    if (total <= 0 || channels <= 0)
        return;

    // Longer blocks than prepared go through in pieces of the prepared size.
    const auto pieceCapacity = copyBuffer.getNumSamples();
    for (int start = 0; start < total; start += pieceCapacity)
    {
        const auto length = std::min (pieceCapacity, total - start);
        auto piece = block.getSubBlock ((size_t) start, (size_t) length);
        if (divisorsOut != nullptr && (size_t) start < divisorsOut->getNumSamples())
        {
            auto divisorPiece = divisorsOut->getSubBlock ((size_t) start, std::min ((size_t) length, divisorsOut->getNumSamples() - (size_t) start));
            processVer2Piece (piece, length, channels, &divisorPiece);
        }
        else
        {
            processVer2Piece (piece, length, channels, nullptr);
        }
    }
    numSamples = newNumSamples;
}

void CompressorOstrel::processVer2Piece (juce::dsp::AudioBlock<float>& block, int length, int channels, juce::dsp::AudioBlock<float>* divisorsOut)
{
    auto copy = juce::dsp::AudioBlock<float> (copyBuffer).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) length);
    copy.copyFrom (block.getSubsetChannelBlock (0, (size_t) channels));

    numSamples = length;
    processConventional (copy, false, nullptr);

    if (divisorsOut != nullptr)
    {
        const auto outChannels = std::min ((size_t) channels, divisorsOut->getNumChannels());
        const auto outLength = std::min ((size_t) length, divisorsOut->getNumSamples());
        divisorsOut->getSubsetChannelBlock (0, outChannels).getSubBlock (0, outLength)
            .copyFrom (copy.getSubsetChannelBlock (0, outChannels).getSubBlock (0, outLength));
    }

    // A delay of at least one sample gives the same samples read after writing as before it.
    lookAheadDelay.setDelay ((float) std::min (lookAheadSamples, maxLookAheadSamples));
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch);
        lookAheadDelay.process (ch, samples, length);
        ClipDivisors::multiplyByReciprocals (samples, copy.getChannelPointer ((size_t) ch), length);
    }
}

void CompressorOstrel::processUpwards (juce::dsp::AudioBlock<float>& block)
{
    numSamples = (int) block.getNumSamples();
    const auto channels = std::min ({ numChannels, (int) block.getNumChannels(), (int) meanSquares.size() });
    if (numSamples <= 0 || channels <= 0)
        return;

    const auto fs = (double) sampleRate;
    const auto attack = std::exp (-1.0 / (attackTime * fs / 10.0));
    const auto release = std::exp (-1.0 / (releaseTime * fs / 10.0));
    const auto rmsCoeff = rmsSmoothing (rmsCutoffHz, fs);

    for (int start = 0; start < numSamples; start += pieceLength)
        processUpwardsPiece (block, (size_t) start, std::min (pieceLength, numSamples - start), channels, attack, release, rmsCoeff);
}

// As the downward form: levels and gains of the piece in vector loops, the two
// envelopes sample by sample, then the divisors in vector loops.
// The boost's two envelopes of numChannels channels from firstChannel on,
// the channels' recursions side by side in one loop so that their latencies
// overlap; each channel's operations are those it would do alone.
template <int numChannels>
void CompressorOstrel::followUpwardEnvelopes (int count, double attack, double release, int firstChannel)
{
    std::array<const double*, (size_t) numChannels> boost, z;
    std::array<double*, (size_t) numChannels> b, d;
    std::array<double, (size_t) numChannels> envelope, linear;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = firstChannel + c;
        boost[(size_t) c] = lane (Lane::reduction, ch);
        z[(size_t) c] = lane (Lane::gain, ch);
        b[(size_t) c] = lane (Lane::envelope, ch);
        d[(size_t) c] = lane (Lane::linear, ch);
        envelope[(size_t) c] = dbEnvelope[(size_t) ch];
        linear[(size_t) c] = linearEnvelope[(size_t) ch];
    }

    for (int i = 0; i < count; ++i)
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            const auto qb = envelope[c] < -boost[c][i] ? attack : release;
            envelope[c] = qb * envelope[c] - (1.0 - qb) * boost[c][i];
            b[c][i] = envelope[c];

            const auto target = boost[c][i] >= 100.0 ? 0.0 : z[c][i];
            linear[c] = std::max (0.0, linear[c]);
            const auto qd = linear[c] < target ? attack : release;
            linear[c] = qd * linear[c] + (1.0 - qd) * target;
            d[c][i] = linear[c];
        }

    for (int c = 0; c < numChannels; ++c)
    {
        dbEnvelope[(size_t) (firstChannel + c)] = envelope[(size_t) c];
        linearEnvelope[(size_t) (firstChannel + c)] = linear[(size_t) c];
    }
}

void CompressorOstrel::processUpwardsPiece (juce::dsp::AudioBlock<float>& block, size_t start, int count, int channels, double attack,
                                            double release, double rmsCoeff)
{
    if (rmsDetection)
        detectRms (block, start, count, channels, rmsCoeff);
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch) + start;
        auto* level = lane (Lane::over, ch);
        auto* boost = lane (Lane::reduction, ch);
        if (! rmsDetection)
            for (int i = 0; i < count; ++i)
                level[i] = std::abs ((double) samples[i]);
        BlockMath::gainToDecibelsFloored (level, level, count, levelFloorDb);

        for (int i = 0; i < count; ++i)
        {
            const auto boostTarget = level[i] > thresholdDb ? 0.0 : (level[i] - thresholdDb) / ratio + thresholdDb - level[i];
            boost[i] = std::min (rangeDb, boostTarget);
            level[i] = -boost[i];
        }
        BlockMath::decibelsToGain (level, lane (Lane::gain, ch), count);
    }

    if (channels == 2)
        followUpwardEnvelopes<2> (count, attack, release);
    else
        for (int ch = 0; ch < channels; ++ch)
            followUpwardEnvelopes<1> (count, attack, release, ch);

    const auto mix = (double) linearEnvelopeMix;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = block.getChannelPointer ((size_t) ch) + start;
        auto* level = lane (Lane::over, ch);
        auto* z = lane (Lane::gain, ch);
        const auto* b = lane (Lane::envelope, ch);
        auto* d = lane (Lane::linear, ch);
        BlockMath::gainToDecibelsFloored (d, d, count, levelFloorDb);
        for (int i = 0; i < count; ++i)
            level[i] = -(b[i] * (1.0 - mix) + mix * d[i] - makeupDb);
        BlockMath::decibelsToGain (level, z, count);
        for (int i = 0; i < count; ++i)
            samples[i] = (float) (1.0 / std::max (1.0e-10, -level[i] >= 100.0 ? 0.0 : z[i]));
    }
}

void CompressorOstrel::addRestState (RestState& state) const
{
    for (const auto* values : { &meanSquares, &dbEnvelope, &linearEnvelope, &scratch })
        state.add (*values);
    for (const auto& channel : divisors)
        state.add (channel);
    for (const auto& rest : restDivisors)
        for (const auto value : { rest.envelope, rest.linear, rest.makeupDb, (double) rest.mix, (double) rest.divisor,
                                  (double) rest.single, (double) rest.known })
            state.add (value);
    for (const auto value : { attackCoeff, releaseCoeff, autoReleaseCoeff, transientFast, transientSlow, transientMeasure })
        state.add (value);
    for (const auto value : { (double) quietPiece, (double) pieceQuiet.on, pieceQuiet.magnitude, pieceQuiet.over, pieceQuiet.limited,
                              pieceQuiet.gain, (double) quietLanesPending.count, (double) quietLanesPending.channels })
        state.add (value);
    for (const auto* ramps : { dbRamps, linearRamps })
        for (int i = 0; i < 2; ++i)
            for (const auto value : { ramps[i].target, ramps[i].step, (double) ramps[i].remaining })
                state.add (value);
    state.add (numSamples);
}

bool CompressorOstrel::holdsHavePassed (const HoldCounters& counters) const
{
    const auto c = makeCoefficients();
    return counters.hold >= c.holdSamples && (! autoReleaseHold || counters.autoReleaseHold >= c.autoHoldSamples);
}

void CompressorOstrel::countOn (const HoldCounters& by) noexcept
{
    holdCounter += by.hold;
    autoReleaseHoldCounter += by.autoReleaseHold;
}
