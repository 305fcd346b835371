/*
 * Turns each input sample into four peak magnitudes in two steps: a polyphase filter interpolates
 * the signal, then a three-point parabola estimate replaces the interpolated values in the same
 * buffer. The filter taps are designed once in the constructor, while prepare sizes the buffers
 * for the largest block. Both steps carry state per channel, the recent inputs and the last two
 * interpolated values, so consecutive blocks join without a seam. The estimate has scalar, AVX2
 * and AVX-512 forms that must stay equal operation for operation.
 */
#include "TruePeakDetector.h"

#include <algorithm>
#include <cmath>

#include "dsp/FirDotProducts.h"

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  #define BRISOLT_TRUE_PEAK_AVX2 1
#endif

namespace
{
// 4 x 252 + 1 = 1009 taps, an odd count, so the middle falls exactly on tap 504. That is 126 host
// samples, the value of latencySamples.
constexpr int filterLength = TruePeakDetector::factor * (TruePeakDetector::tapsPerPhase - 1) + 1;
constexpr double passbandEnd = 0.911328;
constexpr double stopbandBegin = 1.0;
constexpr double attenuationDb = 168.6;

double besselI0 (double x)
{
    // Sums the power series of I0, whose terms are the squares of (x / 2)^k / k!. Each term comes
    // from the one before, so no factorial is computed. For the beta used here, about 17.6, the
    // terms have become negligible long before k reaches 60.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= x / (2.0 * k);
        sum += term * term;
    }
    return sum;
}

// Kaiser-windowed sinc at the oversampled rate, cut midway between the band
// edges (given as fractions of the host Nyquist), with the gain of the factor.
std::vector<double> designInterpolationFilter()
{
    const auto pi = juce::MathConstants<double>::pi;
    // In cycles per oversampled sample: 0.5 x 1.911328 = 0.955664 of the host Nyquist, which
    // itself lies at 0.5 / 4, gives about 0.1195.
    const auto cutoff = 0.5 * (passbandEnd + stopbandBegin) * 0.5 / TruePeakDetector::factor;
    // Kaiser's formula for the window shape at high attenuation: 0.1102 x 159.9 is about 17.6.
    const auto beta = 0.1102 * (attenuationDb - 8.7);
    const auto middle = 0.5 * (filterLength - 1);

    std::vector<double> taps ((size_t) filterLength);
    for (int i = 0; i < filterLength; ++i)
    {
        const auto d = i - middle;
        // The sinc is 0 / 0 at the centre, so its limit is used there. The middle is a whole
        // number, which makes the exact comparison hold at i = 504.
        const auto ideal = d == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * d) / (pi * d);
        const auto r = d / middle;
        // The maximum keeps a rounding error at the outer taps from putting a negative number
        // under the root.
        const auto window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
        taps[(size_t) i] = TruePeakDetector::factor * ideal * window;
    }
    return taps;
}
} // namespace

// Output phase p of input n sums taps p, p + 4, ... against inputs n, n - 1, ...
TruePeakDetector::TruePeakDetector()
    : phaseTaps (FirDotProducts::foldFourPhases (designInterpolationFilter().data(), tapsPerPhase))
{
    static_assert (factor == 4, "the interpolation kernel computes four phases");
}

void TruePeakDetector::prepare (int numChannels, int maximumBlockSize)
{
    // Negative arguments become zero, after which process returns an empty block.
    preparedBlockSize = std::max (0, maximumBlockSize);
    const auto channels = (size_t) std::max (0, numChannels);
    // Room for the 252 kept inputs plus the largest block, so interpolate can append a block
    // without allocating.
    history.assign (channels, std::vector<float> ((size_t) (tapsPerPhase - 1 + preparedBlockSize), 0.0f));
    peakCarry.assign (channels, { 0.0f, 0.0f });
    output.setSize ((int) channels, factor * preparedBlockSize);
    reset();
}

void TruePeakDetector::reset()
{
    // Clears the signal memory but keeps all sizes, so process can go on without another prepare.
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
    std::fill (peakCarry.begin(), peakCarry.end(), std::array<float, 2> { 0.0f, 0.0f });
    output.clear();
}

juce::dsp::AudioBlock<float> TruePeakDetector::process (const juce::dsp::AudioBlock<float>& input)
{
    // Input beyond the prepared channels or block size is left out, and the returned view shrinks
    // to match.
    const auto channels = std::min ((int) input.getNumChannels(), output.getNumChannels());
    const auto numSamples = std::min ((int) input.getNumSamples(), preparedBlockSize);
    if (channels <= 0 || numSamples <= 0)
        return {};

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* oversampled = output.getWritePointer (ch);
        // Order matters: the interpolated signal is written to the output first, then overwritten
        // there with its peak magnitudes.
        interpolate (input.getChannelPointer ((size_t) ch), numSamples, ch, oversampled);
        estimatePeaks (oversampled, factor * numSamples, peakCarry[(size_t) ch]);
    }
    return juce::dsp::AudioBlock<float> (output).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) (factor * numSamples));
}

// The history keeps the last tapsPerPhase - 1 inputs, oldest first, and the
// block goes in after them, so every output's window is one contiguous run.
void TruePeakDetector::interpolate (const float* input, int numSamples, int channel, float* oversampled)
{
    auto& h = history[(size_t) channel];
    constexpr int kept = tapsPerPhase - 1;
    std::copy (input, input + numSamples, h.begin() + kept);
    FirDotProducts::computeFoldedFourPhases (phaseTaps, h.data(), numSamples, oversampled);
    // Moves the newest 252 inputs to the front for the next block. For short blocks the ranges
    // overlap, which a forward copy allows because the destination starts before the source.
    std::copy (h.begin() + numSamples, h.begin() + numSamples + kept, h.begin());
}

namespace
{
void estimatePeaksScalar (float* samples, int numSamples, std::array<float, 2>& carry)
{
    auto before = carry[0];
    auto centre = carry[1];
    for (int m = 0; m < numSamples; ++m)
    {
        // Read before the slot is overwritten below. The value written belongs to the centre, one
        // sample earlier, which is why the output runs one sample late.
        const auto after = samples[m];
        auto peak = std::abs (centre);
        const auto curvature = before - 2.0f * centre + after;
        // Strict comparisons: a centre equal to a neighbour is no turning point and keeps its
        // plain magnitude.
        const auto turning = (centre > before && centre > after) || (centre < before && centre < after);
        if (turning && curvature != 0.0f)
        {
            // The offset is the vertex position relative to the centre, in oversampled steps. For
            // 0.5, 1.0, 0.8 the curvature is -0.7, the offset about 0.214 and the vertex 1 + 0.075
            // x 0.214, about 1.016.
            const auto offset = 0.5f * (before - after) / curvature;
            peak = std::max (peak, std::abs (centre - 0.25f * (before - after) * offset));
        }
        samples[m] = peak;
        before = centre;
        centre = after;
    }
    carry = { before, centre };
}

#if BRISOLT_TRUE_PEAK_AVX2
// The eight inputs before each of the block's: the previous block's last ones shifted in.
__attribute__ ((target ("avx2"))) __m256 shiftedIn (__m256 previous, __m256 current, __m256i order, int previousLanes)
{
    // Both vectors are rotated by the same order, then the lowest lanes come from the previous
    // one. By one lane this gives p7, c0 ... c6; by two, p6, p7, c0 ... c5. The blend mask must be
    // a compile-time constant, hence the two separate calls.
    const auto fromCurrent = _mm256_permutevar8x32_ps (current, order);
    const auto fromPrevious = _mm256_permutevar8x32_ps (previous, order);
    return previousLanes == 1 ? _mm256_blend_ps (fromCurrent, fromPrevious, 0x01) : _mm256_blend_ps (fromCurrent, fromPrevious, 0x03);
}

__attribute__ ((target ("avx2"))) void estimatePeaksAvx2 (float* samples, int numSamples, std::array<float, 2>& carry)
{
    const auto sign = _mm256_set1_ps (-0.0f);
    const auto byOne = _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6);
    const auto byTwo = _mm256_setr_epi32 (6, 7, 0, 1, 2, 3, 4, 5);
    // Only the top two lanes are ever shifted in, so the carry goes there and the zeros are never
    // used.
    auto previous = _mm256_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, carry[0], carry[1]);
    int m = 0;
    for (; m + 8 <= numSamples; m += 8)
    {
        const auto after = _mm256_loadu_ps (samples + m);
        const auto centre = shiftedIn (previous, after, byOne, 1);
        const auto before = shiftedIn (previous, after, byTwo, 2);
        auto peak = _mm256_andnot_ps (sign, centre);
        const auto curvature = _mm256_add_ps (_mm256_sub_ps (before, _mm256_mul_ps (_mm256_set1_ps (2.0f), centre)), after);
        const auto above = _mm256_and_ps (_mm256_cmp_ps (centre, before, _CMP_GT_OQ), _mm256_cmp_ps (centre, after, _CMP_GT_OQ));
        const auto below = _mm256_and_ps (_mm256_cmp_ps (centre, before, _CMP_LT_OQ), _mm256_cmp_ps (centre, after, _CMP_LT_OQ));
        // The unordered comparison is true for NaN, just as != is in the scalar form.
        const auto vertex = _mm256_and_ps (_mm256_or_ps (above, below), _mm256_cmp_ps (curvature, _mm256_setzero_ps(), _CMP_NEQ_UQ));
        // Skips the division when none of the eight lanes is a turning point.
        if (_mm256_movemask_ps (vertex) != 0)
        {
            const auto difference = _mm256_sub_ps (before, after);
            const auto offset = _mm256_div_ps (_mm256_mul_ps (_mm256_set1_ps (0.5f), difference), curvature);
            const auto top = _mm256_andnot_ps (sign, _mm256_sub_ps (centre, _mm256_mul_ps (_mm256_mul_ps (_mm256_set1_ps (0.25f), difference), offset)));
            // (top > peak) ? top : peak is std::max (peak, top).
            peak = _mm256_blendv_ps (peak, _mm256_max_ps (top, peak), vertex);
        }
        _mm256_storeu_ps (samples + m, peak);
        previous = after;
    }
    // With no full group the carry must stay as it came in, since the scalar tail still needs it.
    // Otherwise it becomes the last two inputs, not the outputs stored over them.
    if (m > 0)
    {
        alignas (32) float last[8];
        _mm256_store_ps (last, previous);
        carry = { last[6], last[7] };
    }
    estimatePeaksScalar (samples + m, numSamples - m, carry);
}

// A product the compiler cannot fuse into the sum it feeds (AVX-512F has
// fused multiply-adds, AVX2 alone not): the same roundings as on AVX2.
__attribute__ ((target ("avx512f"), always_inline)) inline __m512 separateProduct (__m512 a, __m512 b)
{
    auto product = _mm512_mul_ps (a, b);
    // Empty assembly that claims to modify the product, so the compiler has to form the rounded
    // value first.
    __asm__ ("" : "+v"(product));
    return product;
}

// The AVX2 form sixteen lanes wide, the last outputs of a block on AVX2.
__attribute__ ((target ("avx512f"))) void estimatePeaksAvx512 (float* samples, int numSamples, std::array<float, 2>& carry)
{
    // Indices 0 to 15 pick from the current vector and 16 to 31 from the previous one, so 30 and
    // 31 are its last two lanes. One permute does the work of the AVX2 rotate and blend.
    const auto byOne = _mm512_setr_epi32 (31, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
    const auto byTwo = _mm512_setr_epi32 (30, 31, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    auto previous = _mm512_setr_ps (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, carry[0], carry[1]);
    int m = 0;
    for (; m + 16 <= numSamples; m += 16)
    {
        const auto after = _mm512_loadu_ps (samples + m);
        const auto centre = _mm512_permutex2var_ps (after, byOne, previous);
        const auto before = _mm512_permutex2var_ps (after, byTwo, previous);
        auto peak = _mm512_abs_ps (centre);
        const auto curvature = _mm512_add_ps (_mm512_sub_ps (before, separateProduct (_mm512_set1_ps (2.0f), centre)), after);
        const auto above = _mm512_cmp_ps_mask (centre, before, _CMP_GT_OQ) & _mm512_cmp_ps_mask (centre, after, _CMP_GT_OQ);
        const auto below = _mm512_cmp_ps_mask (centre, before, _CMP_LT_OQ) & _mm512_cmp_ps_mask (centre, after, _CMP_LT_OQ);
        const auto vertex = (__mmask16) ((above | below) & _mm512_cmp_ps_mask (curvature, _mm512_setzero_ps(), _CMP_NEQ_UQ));
        if (vertex != 0)
        {
            const auto difference = _mm512_sub_ps (before, after);
            const auto offset = _mm512_div_ps (_mm512_mul_ps (_mm512_set1_ps (0.5f), difference), curvature);
            const auto top = _mm512_abs_ps (_mm512_sub_ps (centre, separateProduct (_mm512_mul_ps (_mm512_set1_ps (0.25f), difference), offset)));
            // Lanes outside the mask keep the plain magnitude.
            peak = _mm512_mask_max_ps (peak, vertex, top, peak);
        }
        _mm512_storeu_ps (samples + m, peak);
        previous = after;
    }
    if (m > 0)
    {
        alignas (64) float last[16];
        _mm512_store_ps (last, previous);
        carry = { last[14], last[15] };
    }
    // At most 15 outputs remain: of 60, three groups of sixteen are done here, then eight on AVX2
    // and four one at a time.
    estimatePeaksAvx2 (samples + m, numSamples - m, carry);
}
#endif
} // namespace

void TruePeakDetector::estimatePeaksOn (FirDotProducts::Path path, float* samples, int numSamples, std::array<float, 2>& carry)
{
    // Checked in debug builds only; the caller must not ask for a path above the best one.
    jassert (path <= FirDotProducts::bestPath());
#if BRISOLT_TRUE_PEAK_AVX2
    if (path == FirDotProducts::Path::avx512)
        return estimatePeaksAvx512 (samples, numSamples, carry);
    if (path == FirDotProducts::Path::avx2)
        return estimatePeaksAvx2 (samples, numSamples, carry);
#endif
    estimatePeaksScalar (samples, numSamples, carry);
}

void TruePeakDetector::estimatePeaks (float* samples, int numSamples, std::array<float, 2>& carry)
{
    estimatePeaksOn (FirDotProducts::bestPath(), samples, numSamples, carry);
}
