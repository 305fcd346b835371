/*
 * Balances the spectrum of the audio by measuring six bands and steering a six-section equaliser
 * with the result. filterBands splits a copy of the block into bands, measureRMS replaces the left
 * bands with envelope shares, and calculateCV turns those shares into correction factors, each
 * working in place on bandBuffers, so they depend on that order. equalise then averages the
 * corrections over short chunks, designs filters from them and writes coefficient ramps into a
 * ring with one frame per sample, which is smoothed and read while the delayed audio is filtered.
 * setContext sizes and resets all of this and has to run first.
 */
#include "BalanceOstrel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
constexpr std::array<float, BalanceOstrel::numBands> bandFrequencies { 60.0f, 120.0f, 480.0f, 1920.0f, 7680.0f, 15360.0f };
constexpr float preFilterFrequency = 120.0f;

// Keeps every section clear of Nyquist at low rates, where the upper bands
// would otherwise turn unstable.
float stableFrequency (float frequency, double sampleRate)
{
    // At 22050 Hz the limit is 10804.5 Hz, so the 15360 Hz band moves down to it while the 7680 Hz
    // band stays where it is.
    return juce::jmin (frequency, (float) (0.49 * sampleRate));
}

BiquadCoefficients normalised (float b0, float b1, float b2, float a0, float a1, float a2)
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

BiquadCoefficients highPass (float frequency, double sampleRate, float q)
{
    // The tangent prewarps the frequency for the bilinear transform. The numerator n, -2n, n sums
    // to zero, so a constant input is removed completely.
    const auto k = std::tan (juce::MathConstants<float>::pi * stableFrequency (frequency, sampleRate) / (float) sampleRate);
    const auto n = 1.0f / (1.0f + k / q + k * k);
    return { n, -2.0f * n, n, 2.0f * n * (k * k - 1.0f), n * (1.0f - k / q + k * k) };
}

BiquadCoefficients lowPass (float frequency, double sampleRate, float q)
{
    // Here k is the reciprocal of the tangent used in highPass, which is why the terms of the a1
    // coefficient appear with the opposite sign.
    const auto k = 1.0f / std::tan (juce::MathConstants<float>::pi * stableFrequency (frequency, sampleRate) / (float) sampleRate);
    const auto n = 1.0f / (1.0f + k / q + k * k);
    return { n, 2.0f * n, n, 2.0f * n * (1.0f - k * k), n * (1.0f - k / q + k * k) };
}

BiquadCoefficients bandPass (float frequency, double sampleRate, float q)
{
    const auto k = 1.0f / std::tan (juce::MathConstants<float>::pi * stableFrequency (frequency, sampleRate) / (float) sampleRate);
    const auto n = 1.0f / (1.0f + k / q + k * k);
    // The outer numerator terms cancel and the middle one is zero, so the response is zero at DC
    // and at Nyquist and reaches 1 at the centre frequency.
    return { n * k / q, 0.0f, -n * k / q, 2.0f * n * (1.0f - k * k), n * (1.0f - k / q + k * k) };
}

struct ShelfTerms
{
    float a, c, beta, alpha;
};

ShelfTerms termsFor (float gain, float frequency, float q, double sampleRate)
{
    // The root is taken because the filters below reach a squared: a gain of 4 gives a = 2 and a
    // peak of 4 at the centre. The lower bound keeps a above zero, since peak divides by it.
    const auto a = std::sqrt (juce::jmax (gain, 1.0e-15f));
    const auto omega = juce::MathConstants<float>::twoPi * stableFrequency (frequency, sampleRate) / (float) sampleRate;
    const auto s = std::sin (omega);
    return { a, std::cos (omega), s * std::sqrt (a) / q, s / (2.0f * q) };
}

BiquadCoefficients peak (float gain, float frequency, float q, double sampleRate)
{
    // At gain 1, a is 1 and numerator and denominator become equal, so the section passes the
    // signal unchanged although its a1 and a2 are not zero. The same holds for both shelves.
    const auto t = termsFor (gain, frequency, q, sampleRate);
    return normalised (1.0f + t.alpha * t.a, -2.0f * t.c, 1.0f - t.alpha * t.a,
                       1.0f + t.alpha / t.a, -2.0f * t.c, 1.0f - t.alpha / t.a);
}

BiquadCoefficients lowShelf (float gain, float frequency, float q, double sampleRate)
{
    const auto t = termsFor (gain, frequency, q, sampleRate);
    const auto a = t.a;
    // The gain at DC is a squared, the requested gain, and falls to 1 at Nyquist; highShelf
    // mirrors this.
    return normalised (a * ((a + 1.0f) - (a - 1.0f) * t.c + t.beta),
                       2.0f * a * ((a - 1.0f) - (a + 1.0f) * t.c),
                       a * ((a + 1.0f) - (a - 1.0f) * t.c - t.beta),
                       (a + 1.0f) + (a - 1.0f) * t.c + t.beta,
                       -2.0f * ((a - 1.0f) + (a + 1.0f) * t.c),
                       (a + 1.0f) + (a - 1.0f) * t.c - t.beta);
}

BiquadCoefficients highShelf (float gain, float frequency, float q, double sampleRate)
{
    const auto t = termsFor (gain, frequency, q, sampleRate);
    const auto a = t.a;
    return normalised (a * ((a + 1.0f) + (a - 1.0f) * t.c + t.beta),
                       -2.0f * a * ((a - 1.0f) + (a + 1.0f) * t.c),
                       a * ((a + 1.0f) + (a - 1.0f) * t.c - t.beta),
                       (a + 1.0f) - (a - 1.0f) * t.c + t.beta,
                       2.0f * ((a - 1.0f) - (a + 1.0f) * t.c),
                       (a + 1.0f) - (a - 1.0f) * t.c - t.beta);
}

float decibelsToGain (float decibels)
{
    // Levels of -100 dB and below become exactly 0 instead of a tiny gain; 20 dB gives 10.
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

float clampedCorrection (float average, float limit)
{
    // Holds the correction between 1 / limit and limit. With a limit of 2, an average of 0.3 gives
    // 0.5 and 3 gives 2; a limit of 1 forces the result to 1. A NaN average passes through and is
    // caught in designEqualiserTargets.
    return average < 1.0f / limit ? 1.0f / limit : juce::jmin (average, limit);
}

} // namespace

BalanceOstrel::BalanceOstrel() = default;

BalanceOstrel::~BalanceOstrel() = default;

void BalanceOstrel::setContext (int newSampleRate, int numChannels, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // The analysis works on one or two channels, so wider layouts are prepared as stereo.
    const auto channels = (juce::uint32) juce::jlimit (1, 2, numChannels);
    const auto maxBlock = juce::jmax (1, maximumBlockSize);
    spec = { sampleRate, (juce::uint32) maxBlock, channels };

    toInternalRate.setContext (spec, { internalSampleRate, (juce::uint32) maxBlock, channels });
    // The first stage's output is the second stage's input: size it by that.
    fromInternalRate.setContext ({ internalSampleRate, (juce::uint32) toInternalRate.getOutputCapacity(), channels }, spec);

    windowLength = (int) ((float) newSampleRate * measurementWindowSeconds);
    juce::Logger::writeToLog ("Balance setContext called: fs: " + juce::String (newSampleRate));
    juce::Logger::writeToLog ("Balance setContext called: max: " + juce::String (maximumBlockSize));

    bandSplitter.reset();
    designAnalysisFilters();

    analysisBuffer.setSize ((int) channels, maxBlock);
    analysisBuffer.clear();
    // Both sides' bands are allocated even for mono, because the splitter writes all twelve
    // outputs in either case.
    bandBuffers.setSize (2 * numBands, maxBlock);
    bandBuffers.clear();
    ringLength = 2 * maxBlock + 33;
    coefficientRing.assign ((size_t) ringLength * frameStride, 0.0f);
    envelopes.fill (0.0f);

    // The limits and time constants need the sample rate set above, and resetEqualiserState needs
    // these limits as well as the ring allocated before it.
    setParams();

    resetEqualiserState();
    eqDelayLine.prepare (spec);
    eqDelayLine.reset();

    windowCount = 0;
    windowSums.fill (0.0f);
    highBandFactors = { 1.0f, 1.0f };
}

void BalanceOstrel::resetEqualiserState()
{
    // The ring and the smoothing both start from a pass-through filter, so
    // that a flat setting is exact from the first sample.
    std::fill (coefficientRing.begin(), coefficientRing.end(), 0.0f);
    coefficientState.fill (0.0f);
    for (int k = 0; k < numBands; ++k)
    {
        // Both ring positions return to 0 below, so this frame is where the first ramp takes its
        // starting values from.
        ringFrame (0)[k * coefficientsPerBand] = 1.0f;
        coefficientState[(size_t) (k * coefficientsPerBand)] = 1.0f;
    }

    const auto flat = designEqualiserTargets();
    for (int k = 0; k < numBands; ++k)
        eqCoefficients[(size_t) k] = flat[(size_t) k];
    eqState1 = {};
    eqState2 = {};

    ringReadPosition = ringWritePosition = 0;
    chunkCount = 0;
    chunkSums.fill (0.0f);
}

void BalanceOstrel::setParams()
{
    // Each smoothed coefficient keeps 5 % of its previous value and takes 95 % of the new one, so
    // a step from 1 to 0 runs 1, 0.05, 0.0025.
    coefficientSmoothing = 0.05f;
    // After the given time the envelope has covered all but 1/e of a step. A time of 10 ms at 48
    // kHz is 480 samples and gives about 0.9979.
    attackCoefficient = (float) std::exp (-1.0 / ((double) attackSeconds * sampleRate));
    releaseCoefficient = (float) std::exp (-1.0 / ((double) releaseSeconds * sampleRate));

    // A disabled band gets the limit 1, which pins its correction to 1 and makes its equaliser
    // section transparent.
    for (int k = 0; k < numBands; ++k)
        bandLimits[(size_t) k] = bandEnabled[(size_t) k] ? decibelsToGain (bandRangeDb) : 1.0f;
}

void BalanceOstrel::designAnalysisFilters()
{
    // The designs divide by the sample rate, so without a valid one the earlier coefficients stay
    // in place.
    if (sampleRate <= 0.0)
        return;

    preCoefficients = highPass (preFilterFrequency, sampleRate, analysisQ);
    // The outermost bands are open-ended, a low-pass below and a high-pass above, with band-passes
    // for the four between them.
    bandCoefficients[0] = lowPass (bandFrequencies[0], sampleRate, analysisQ);
    for (int k = 1; k < numBands - 1; ++k)
        bandCoefficients[(size_t) k] = bandPass (bandFrequencies[(size_t) k], sampleRate, analysisQ);
    bandCoefficients[numBands - 1] = highPass (bandFrequencies[numBands - 1], sampleRate, analysisQ);
    bandSplitter.setCoefficients (preCoefficients, bandCoefficients);
}

int BalanceOstrel::passLength() const noexcept
{
    // Clamps the numSamples member to the allocated length, so it has to be set before
    // filterBands, measureRMS and calculateCV run. The equaliser goes by the length of its block
    // instead.
    return juce::jlimit (0, analysisBuffer.getNumSamples(), numSamples);
}

void BalanceOstrel::filterBands (juce::dsp::AudioBlock<float>& block)
{
    const auto n = passLength();
    const auto channels = juce::jmin ((int) block.getNumChannels(), analysisBuffer.getNumChannels());
    const auto copied = juce::jmin ((int) block.getNumSamples(), analysisBuffer.getNumSamples());
    for (int channel = 0; channel < channels; ++channel)
        analysisBuffer.copyFrom (channel, 0, block.getChannelPointer ((size_t) channel), copied);

    // Only the analysis copy goes to the internal rate and back; the block itself is just read
    // here.
    auto analysisView = juce::dsp::AudioBlock<float> (analysisBuffer).getSubBlock (0, (size_t) n);
    auto internal = toInternalRate.resample (analysisView);
    copyDetourBack (fromInternalRate.resample (internal));

    splitBands (n, channels >= 2);
}

void BalanceOstrel::copyDetourBack (juce::dsp::AudioBlock<float> detoured)
{
    // The round trip can return a different number of samples than went in, so the copy stops at
    // the shorter length and later samples keep what the buffer held.
    const auto m = juce::jmin ((int) detoured.getNumSamples(), analysisBuffer.getNumSamples());
    for (int channel = 0; channel < analysisBuffer.getNumChannels(); ++channel)
        analysisBuffer.copyFrom (channel, 0, detoured.getChannelPointer ((size_t) channel), m);
}

void BalanceOstrel::splitBands (int n, bool stereo)
{
    const auto* left = analysisBuffer.getReadPointer (0);
    std::array<float*, BalanceBandSplitter::numSections> bands {};
    for (int section = 0; section < BalanceBandSplitter::numSections; ++section)
        bands[(size_t) section] = bandBuffers.getWritePointer (section);
    // With a null second side the right bands are filled from the left signal, so the level taken
    // later from both sides equals that of the left alone.
    bandSplitter.process ({ left, stereo ? analysisBuffer.getReadPointer (1) : nullptr }, bands, n);
}

int BalanceOstrel::windowLengthFor (double seconds) const noexcept
{
    // 0.4 s at 48 kHz gives 19200. The comparison is also false for NaN, which then yields 1, and
    // the upper bound keeps the cast to int in range.
    const auto samples = seconds * sampleRate;
    // At least one sample, so that a window always ends and never divides by 0.
    return samples >= 1.0 ? (int) juce::jmin (samples, (double) std::numeric_limits<int>::max()) : 1;
}

void BalanceOstrel::measureRMS()
{
    const auto n = passLength();
    std::array<float*, numBands> left {};
    std::array<const float*, numBands> right {};
    for (int k = 0; k < numBands; ++k)
    {
        // The left pointers are writable because the shares overwrite those bands; the right bands
        // keep the filtered signal.
        left[(size_t) k] = bandBuffers.getWritePointer (k);
        right[(size_t) k] = bandBuffers.getReadPointer (numBands + k);
    }

    // Runs even while measuring is off, since calculateCV needs the shares for its corrections.
    // The level is a one-pole follower on rectified samples; no squares are involved.
    followEnvelopes (left, right, n);
    if (measuringEnabled && n > 0)
        accumulateWindows (left, n);
}

void BalanceOstrel::accumulateWindows (const std::array<float*, numBands>& shares, int n)
{
    // The window length is worked out again on each call, and the count below uses >= so that a
    // window still ends if the length has dropped below the samples already counted.
    windowLength = windowLengthFor (measurementWindowSeconds);
    for (int i = 0; i < n; ++i)
    {
        // Dividing each share by the length makes the finished sum an average: four shares of 0.25
        // in a window of 4 add up to 0.25. The partial sums carry over from block to block.
        for (size_t k = 0; k < numBands; ++k)
            windowSums[k] += shares[k][i] / (float) windowLength;
        if (++windowCount >= windowLength)
            publishWindow();
    }
}

namespace
{
float shareOf (float envelope, float middle)
{
    // In silence this is 0 / 0, and with only the outer bands sounding it can be a division by
    // zero; either way the floor is returned instead of NaN or infinity.
    const auto share = envelope / middle;
    return std::isfinite (share) ? share : BalanceOstrel::shareFloor;
}

#if defined(__SSE2__)
// -0.0f has only its sign bit set, so this clears the sign of each lane.
__m128 magnitude (__m128 v) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }

// Expects mask lanes with all bits set or all clear, as the SSE comparisons produce them.
__m128 blend (__m128 mask, __m128 ifSet, __m128 ifClear) { return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear)); }

// The two one-pole coefficients and their complements, in every lane.
struct EnvelopeCoefficients
{
    __m128 attack, release, attackRest, releaseRest;

    EnvelopeCoefficients (float a, float r)
        : attack (_mm_set1_ps (a)), release (_mm_set1_ps (r)), attackRest (_mm_set1_ps (1.0f - a)), releaseRest (_mm_set1_ps (1.0f - r)) {}

    __m128 follow (__m128 e, __m128 x) const
    {
        // Equal or NaN inputs compare false and use the release coefficient. With an attack of
        // 0.9, a step from 0 to 1 gives 0 * 0.9 + 1 * 0.1 = 0.1 after one sample.
        const auto rising = _mm_cmpgt_ps (x, e);
        return _mm_add_ps (_mm_mul_ps (e, blend (rising, attack, release)), _mm_mul_ps (x, blend (rising, attackRest, releaseRest)));
    }
};

// maxps(|r|, |l|) is jmax (|l|, |r|), NaN included.
__m128 levelOf (__m128 l, __m128 r, bool average)
{
    // Averaging lets opposite sides cancel: 0.5 and -0.5 give 0, whereas the maximum gives 0.5.
    return average ? magnitude (_mm_mul_ps (_mm_add_ps (l, r), _mm_set1_ps (0.5f))) : _mm_max_ps (magnitude (r), magnitude (l));
}

// NaN fails every ordered comparison, so it is rejected together with infinity.
__m128 isFinite (__m128 v) { return _mm_cmplt_ps (magnitude (v), _mm_set1_ps (std::numeric_limits<float>::infinity())); }

// One band's envelope over four samples: its share of the middle four.
__m128 sharesOf (__m128 envelope, __m128 middle)
{
    const auto share = _mm_div_ps (envelope, middle);
    return blend (isFinite (share), share, _mm_set1_ps (BalanceOstrel::shareFloor));
}
#endif
} // namespace

// Every band's envelope, and each band's share of the middle four, in place
// of the left bands. Four samples at a time the bands are turned into lanes
// (bands 1 to 4 in one vector, 5 and 6 in another) for the recursion and back
// for the shares: the same operations, lane by lane, as one band after the
// other, sample by sample.
void BalanceOstrel::followEnvelopes (const std::array<float*, numBands>& left, const std::array<const float*, numBands>& right, int n) noexcept
{
#if defined(__SSE2__)
    const EnvelopeCoefficients coefficients (attackCoefficient, releaseCoefficient);
    auto low = _mm_setr_ps (envelopes[0], envelopes[1], envelopes[2], envelopes[3]);
    auto high = _mm_setr_ps (envelopes[4], envelopes[5], 0.0f, 0.0f);
    int i = 0;
    // All six bands of these four samples are loaded before any share is stored, which is what
    // allows the left buffers to be overwritten in place.
    for (; i + 4 <= n; i += 4)
    {
        __m128 bands[8];
        for (size_t k = 0; k < numBands; ++k)
            bands[k] = levelOf (_mm_loadu_ps (left[k] + i), _mm_loadu_ps (right[k] + i), averageChannels);
        // Zero rows fill the two unused lanes, so those lanes of high stay at zero.
        bands[6] = bands[7] = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS (bands[0], bands[1], bands[2], bands[3]);
        _MM_TRANSPOSE4_PS (bands[4], bands[5], bands[6], bands[7]);
        for (size_t j = 0; j < 4; ++j)
        {
            // Each step needs the envelope of the sample before it, so the recursion runs over
            // time and the lanes run over bands.
            bands[j] = low = coefficients.follow (low, bands[j]);
            bands[4 + j] = high = coefficients.follow (high, bands[4 + j]);
        }
        _MM_TRANSPOSE4_PS (bands[0], bands[1], bands[2], bands[3]);
        _MM_TRANSPOSE4_PS (bands[4], bands[5], bands[6], bands[7]);

        // Envelopes of 0.1, 0.2, 0.3, 0.4, 0.1 and 0.05 give a middle of 1.0 and shares equal to
        // themselves. The outer two are left out of the sum, so their shares can exceed 1. The
        // additions keep the order of the scalar code, as rounding depends on it.
        const auto middle = _mm_add_ps (_mm_add_ps (_mm_add_ps (bands[1], bands[2]), bands[3]), bands[4]);
        for (size_t k = 0; k < numBands; ++k)
            _mm_storeu_ps (left[k] + i, sharesOf (bands[k], middle));
    }
    // Takes the last one to three samples and continues from the same low and high vectors, so the
    // envelopes do not jump between the two loops.
    for (; i < n; ++i)
    {
        low = coefficients.follow (low, levelOf (_mm_setr_ps (left[0][i], left[1][i], left[2][i], left[3][i]),
                                                 _mm_setr_ps (right[0][i], right[1][i], right[2][i], right[3][i]), averageChannels));
        high = coefficients.follow (high, levelOf (_mm_setr_ps (left[4][i], left[5][i], 0.0f, 0.0f),
                                                   _mm_setr_ps (right[4][i], right[5][i], 0.0f, 0.0f), averageChannels));
        alignas (16) float e[8];
        _mm_store_ps (e, low);
        _mm_store_ps (e + 4, high);
        const auto middle = e[1] + e[2] + e[3] + e[4];
        for (size_t k = 0; k < numBands; ++k)
            left[k][i] = shareOf (e[k], middle);
    }
    alignas (16) float e[8];
    _mm_store_ps (e, low);
    _mm_store_ps (e + 4, high);
    // Drops the two padding lanes and saves the envelopes for the next block.
    std::copy_n (e, numBands, envelopes.begin());
#else
    for (int i = 0; i < n; ++i)
    {
        for (size_t k = 0; k < numBands; ++k)
        {
            const auto l = left[k][i];
            const auto r = right[k][i];
            const auto x = averageChannels ? std::abs ((l + r) * 0.5f) : juce::jmax (std::abs (l), std::abs (r));
            const auto c = x > envelopes[k] ? attackCoefficient : releaseCoefficient;
            envelopes[k] = envelopes[k] * c + x * (1.0f - c);
        }
        const auto middle = envelopes[1] + envelopes[2] + envelopes[3] + envelopes[4];
        for (size_t k = 0; k < numBands; ++k)
            left[k][i] = shareOf (envelopes[k], middle);
    }
#endif
}

void BalanceOstrel::publishWindow()
{
    // The rate is assigned from an int, so the exact comparison is reliable. At other rates the
    // factors stay at the 1 that setContext gave them.
    if (sampleRate == 96000.0)
        highBandFactors = { 0.97f, 0.8f };

    bandLevels = windowSums;
    bandLevels[4] *= highBandFactors[0];
    bandLevels[5] *= highBandFactors[1];
    // Marks the levels as new, once they are complete.
    measurementConsumed = false;

    windowSums.fill (0.0f);
    windowCount = 0;
}

void BalanceOstrel::calculateCV()
{
    const auto n = passLength();
    for (int k = 0; k < numBands; ++k)
    {
        // A reference, so a non-finite value is replaced in the member itself and not just for
        // this pass.
        auto& reference = bandReferences[(size_t) k];
        if (! std::isfinite (reference))
            reference = shareFloor;

        auto* values = bandBuffers.getWritePointer (k);
        int i = 0;
#if defined(__SSE2__)
        // maxps (v, floor) is jmax (v, floor) for every finite v.
        const auto floor = _mm_set1_ps (shareFloor);
        const auto wanted = _mm_set1_ps (reference);
        // A reference of 0.3 and a share of 0.15 give a correction of 2. The shares are
        // overwritten by the result, so a second call without a new measureRMS would divide by
        // corrections instead of shares.
        for (; i + 4 <= n; i += 4)
        {
            const auto v = _mm_loadu_ps (values + i);
            const auto share = blend (isFinite (v), _mm_max_ps (v, floor), floor);
            const auto correction = _mm_div_ps (wanted, share);
            _mm_storeu_ps (values + i, blend (isFinite (correction), correction, floor));
        }
#endif
        for (; i < n; ++i)
        {
            const auto share = std::isfinite (values[i]) ? juce::jmax (values[i], shareFloor) : shareFloor;
            const auto correction = reference / share;
            values[i] = std::isfinite (correction) ? correction : shareFloor;
        }
    }
}

int BalanceOstrel::wrapRingIndex (int index) const noexcept
{
    // Only one ring length is added or subtracted, so the index may be at most one length outside
    // the ring. With a length of 161, 165 becomes 4 and -1 becomes 160.
    if (index >= ringLength)
        return index - ringLength;
    if (index < 0)
        return index + ringLength;
    return index;
}

void BalanceOstrel::equalise (juce::dsp::AudioBlock<float>& block)
{
    const auto n = juce::jmin ((int) block.getNumSamples(), analysisBuffer.getNumSamples());
    if (n == 0)
        return;

    chunkLength = n < defaultChunkLength ? n : defaultChunkLength;
    rampLength = defaultChunkLength;

    // Up to the end of each chunk, then the chunk's design.
    for (int i = 0; i < n;)
    {
        // At least one sample is taken per turn, so the loop always advances.
        const auto count = juce::jmin (n - i, juce::jmax (1, chunkLength - chunkCount));
        addToChunkSums (i, count);
        i += count;
        chunkCount += count;
        // The ramps of a block add up to n frames. With a defaultChunkLength of 32, a block of 100
        // gives chunks and ramps of 32, 32, 32 and 4, so the write position ends where the read
        // position will stand after the block.
        if (chunkCount >= chunkLength)
            completeChunk (n - i);
    }

    // The order matters: the ramps must be written before they are smoothed, and the filter must
    // read smoothed frames. The read position moves only after both have used it.
    smoothCoefficients (n);
    auto audio = block.getSubBlock (0, (size_t) n);
    delayAudio (audio);
    filterAudio (audio, n);
    ringReadPosition = wrapRingIndex (ringReadPosition + n);

    const auto w = correctionWeight;
    // At weight 0 the factor is 1, at weight 1 it is the full make-up gain; a weight of 0.5 with
    // 20 dB gives 0.5 + 0.5 * 10 = 5.5.
    audio.multiplyBy ((1.0f - w) + w * decibelsToGain (makeUpGainDb));
}

// Every band's sum in sample order; four samples at a time the bands are
// turned into vector lanes, as the envelopes are.
void BalanceOstrel::addToChunkSums (int start, int count) noexcept
{
    const auto divisor = (float) chunkLength;
    const auto end = start + count;
    int i = start;
#if defined(__SSE2__)
    if (count >= 4)
    {
        const auto one = _mm_set1_ps (1.0f);
        const auto d = _mm_set1_ps (divisor);
        auto low = _mm_loadu_ps (chunkSums.data());
        auto high = _mm_setr_ps (chunkSums[4], chunkSums[5], 0.0f, 0.0f);
        for (; i + 4 <= end; i += 4)
        {
            __m128 bands[8];
            for (int k = 0; k < numBands; ++k)
            {
                const auto v = _mm_loadu_ps (getCorrectionValues (k) + i);
                // A non-finite correction counts as 1, meaning no change. Dividing before adding
                // turns the sum into the chunk's mean: 1, 1, 3 and 3 in a chunk of 4 give 2.
                bands[k] = _mm_div_ps (blend (isFinite (v), v, one), d);
            }
            bands[6] = bands[7] = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS (bands[0], bands[1], bands[2], bands[3]);
            _MM_TRANSPOSE4_PS (bands[4], bands[5], bands[6], bands[7]);
            for (int j = 0; j < 4; ++j)
            {
                low = _mm_add_ps (low, bands[j]);
                high = _mm_add_ps (high, bands[4 + j]);
            }
        }
        alignas (16) float sums[8];
        _mm_store_ps (sums, low);
        _mm_store_ps (sums + 4, high);
        // Stored before the scalar loop below, which adds the remaining samples to these same
        // sums.
        std::copy_n (sums, numBands, chunkSums.begin());
    }
#endif
    for (; i < end; ++i)
        for (int k = 0; k < numBands; ++k)
        {
            const auto v = getCorrectionValues (k)[i];
            chunkSums[(size_t) k] += (std::isfinite (v) ? v : 1.0f) / divisor;
        }
}

void BalanceOstrel::delayOnly (juce::dsp::AudioBlock<float>& block)
{
    auto audio = block.getSubBlock (0, (size_t) juce::jmin ((int) block.getNumSamples(), analysisBuffer.getNumSamples()));
    // Applies the same delay as equalise but leaves the ring and the filter states alone.
    delayAudio (audio);
}

void BalanceOstrel::completeChunk (int samplesLeft)
{
    chunkCount = 0;
    // The remainder is shorter than a full chunk, so this ramp keeps the current length and the
    // next chunk shrinks to what is left. After the last chunk that is 0, and equalise sets the
    // length anew for the next block.
    if (samplesLeft < chunkLength)
    {
        rampLength = chunkLength;
        chunkLength = samplesLeft;
    }
    // The design reads the sums, so they are cleared only afterwards.
    writeRamp (designEqualiserTargets());
    chunkSums.fill (0.0f);
}

std::array<BiquadCoefficients, BalanceOstrel::numBands> BalanceOstrel::designEqualiserTargets() const
{
    std::array<float, numBands> gains {};
    const auto w = correctionWeight;
    for (size_t k = 0; k < numBands; ++k)
    {
        // Blends towards 1 by the weight: an average of 3 with a limit of 2 and a weight of 0.5
        // gives 0.5 * 2 + 0.5 = 1.5.
        const auto gain = w * clampedCorrection (chunkSums[k], bandLimits[k]) + (1.0f - w);
        gains[k] = std::isfinite (gain) ? gain : 1.0f;
    }

    std::array<BiquadCoefficients, numBands> targets;
    targets[0] = lowShelf (gains[0], bandFrequencies[0], eqQ, sampleRate);
    for (size_t k = 1; k < numBands - 1; ++k)
        targets[k] = peak (gains[k], bandFrequencies[k], eqQ, sampleRate);
    targets[numBands - 1] = highShelf (gains[numBands - 1], bandFrequencies[numBands - 1], highShelfQ, sampleRate);
    return targets;
}

void BalanceOstrel::writeRamp (const std::array<BiquadCoefficients, numBands>& targets)
{
    const auto length = rampLength;
    if (length < 0)
        return;

    // Avoids dividing by zero for an empty ramp, which then just rewrites its starting frame.
    const auto divisor = (float) juce::jmax (1, length);
    std::array<float, numRingChannels> old {}, step {};
    const auto* start = ringFrame (ringWritePosition);
    for (int k = 0; k < numBands; ++k)
        for (int c = 0; c < coefficientsPerBand; ++c)
        {
            const auto channel = (size_t) (k * coefficientsPerBand + c);
            old[channel] = start[channel];
            step[channel] = (targets[(size_t) k].get (c) - old[channel]) / divisor;
        }

    // Writes length + 1 frames: from 1 to 2 over a length of 4 they are 1, 1.25, 1.5, 1.75 and 2.
    // The last frame is the target itself and the start of the next ramp, which is why the
    // position moves by length only.
    for (int j = 0; j <= length; ++j)
    {
        auto* frame = ringFrame (wrapRingIndex (ringWritePosition + j));
        for (size_t channel = 0; channel < (size_t) numRingChannels; ++channel)
            frame[channel] = old[channel] + step[channel] * (float) j;
    }
    ringWritePosition = wrapRingIndex (ringWritePosition + length);
}

void BalanceOstrel::smoothCoefficients (int n)
{
    // With a ring of 161 frames, a read position of 150 and n = 64, the runs are 11 and 53 frames.
    // The smoother's state passes from the first to the second, so they cannot be swapped.
    const auto beforeWrap = juce::jmin (n, ringLength - ringReadPosition);
    smoothRun (ringReadPosition, beforeWrap);
    smoothRun (0, n - beforeWrap);
}

// Every channel's one-pole smoother a frame at a time, four channels to a
// vector: the same operations, lane by lane, as one channel after the other.
void BalanceOstrel::smoothRun (int start, int count) noexcept
{
    using Vector = float __attribute__ ((vector_size (frameLanes * sizeof (float))));
    constexpr int numVectors = frameStride / frameLanes;
    const auto a = coefficientSmoothing;
    const Vector kept { a, a, a, a };
    const auto b = 1.0f - a;
    const Vector taken { b, b, b, b };

    std::array<Vector, numVectors> state;
    std::memcpy (state.data(), coefficientState.data(), sizeof (state));
    for (int i = 0; i < count; ++i)
    {
        // The smoothed values replace the ramp in the ring, so each frame must pass through here
        // once. The frame after the block's last sample is not touched yet and seeds the next ramp
        // with the unsmoothed target.
        auto* frame = ringFrame (start + i);
        for (size_t v = 0; v < (size_t) numVectors; ++v)
        {
            Vector values;
            // memcpy is used because the float storage is not guaranteed to have the alignment of
            // Vector.
            std::memcpy (&values, frame + v * frameLanes, sizeof (Vector));
            state[v] = kept * state[v] + taken * values;
            std::memcpy (frame + v * frameLanes, &state[v], sizeof (Vector));
        }
    }
    std::memcpy (coefficientState.data(), state.data(), sizeof (state));
}

void BalanceOstrel::delayAudio (juce::dsp::AudioBlock<float>& block)
{
    const auto delay = (float) juce::jlimit (0, maximumDelaySamples, eqDelaySamples);
    if (eqDelayLine.getDelay() != delay)
        eqDelayLine.setDelay (delay);

    // The delay line was prepared for spec.numChannels, so further channels of the block pass by
    // it undelayed.
    auto channels = block.getSubsetChannelBlock (0, juce::jmin (block.getNumChannels(), (size_t) spec.numChannels));
    eqDelayLine.process (juce::dsp::ProcessContextReplacing<float> (channels));
}

void BalanceOstrel::loadEqualiserCoefficients (int ringIndex) noexcept
{
    for (int k = 0; k < numBands; ++k)
    {
        const auto base = k * coefficientsPerBand;
        auto& target = eqCoefficients[(size_t) k];
        // A frame holds each band's values in the order of BiquadCoefficients::get, which
        // writeRamp used to fill it.
        const auto* frame = ringFrame (ringIndex) + base;
        target.b0 = frame[0];
        target.b1 = frame[1];
        target.b2 = frame[2];
        target.a1 = frame[3];
        target.a2 = frame[4];
    }
}

// The six sections of both sides sample by sample, left in lane 0 and right
// in lane 1, reading each sample's coefficients from the ring: each lane
// computes what a BalanceBiquad cascade computes, in the same order.
void BalanceOstrel::filterAudio (juce::dsp::AudioBlock<float>& block, int n)
{
    // Both the block and the prepared layout must have two channels; otherwise lane 1 runs on
    // zeros and its state is restored after the loop.
    const bool stereo = block.getNumChannels() >= 2 && spec.numChannels >= 2;
    auto* left = block.getChannelPointer (0);
    auto* right = stereo ? block.getChannelPointer (1) : nullptr;
    const auto broadcast = [] (float v) { return SideVector { v, v, v, v }; };

    auto s1 = eqState1;
    auto s2 = eqState2;
    for (int i = 0; i < n; ++i)
    {
        const auto* frame = ringFrame (wrapRingIndex (ringReadPosition + i));
        SideVector x { left[i], right != nullptr ? right[i] : 0.0f, 0.0f, 0.0f };
        for (size_t k = 0; k < numBands; ++k, frame += coefficientsPerBand)
        {
            const auto y = broadcast (frame[0]) * x + s1[k];
            s1[k] = broadcast (frame[1]) * x - broadcast (frame[3]) * y + s2[k];
            s2[k] = broadcast (frame[2]) * x - broadcast (frame[4]) * y;
            // The output of one section feeds the next, so the six run as a cascade, unlike the
            // parallel analysis bands.
            x = y;
        }
        left[i] = x[0];
        if (right != nullptr)
            right[i] = x[1];
    }
    // A block of one side leaves the right side's sections as they stood.
    for (size_t k = 0; right == nullptr && k < numBands; ++k)
    {
        s1[k][1] = eqState1[k][1];
        s2[k][1] = eqState2[k][1];
    }
    eqState1 = s1;
    eqState2 = s2;
    // Leaves eqCoefficients holding the set used for the block's last sample; the loop above reads
    // the ring directly.
    if (n > 0)
        loadEqualiserCoefficients (wrapRingIndex (ringReadPosition + n - 1));
}

bool BalanceOstrel::delayHoldsOnlySilence() const
{
    // After a change of eqDelaySamples this is false until delayAudio has applied the new delay,
    // even if the line is silent.
    return eqDelayLine.getDelay() == (float) juce::jlimit (0, maximumDelaySamples, eqDelaySamples) && eqDelayLine.holdsOnlySilence();
}

void BalanceOstrel::advanceDelayAtRest (int channels, int numSamples)
{
    // Uses the same sample and channel limits as delayOnly, so a skipped block counts for as many
    // samples as a processed one.
    const auto n = juce::jmin (numSamples, analysisBuffer.getNumSamples());
    eqDelayLine.advanceSilence (juce::jmin (channels, (int) spec.numChannels), n);
}
