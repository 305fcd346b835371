/*
 * Turns samples and their gain divisors into clipping divisors, blends and links those between
 * channels, and divides samples by the results. Each entry point without the Scalar suffix asks
 * BlockMath for the vector unit on every call, then runs an AVX2 loop of eight samples or a plain
 * one. The leftover n % 8 samples take the scalar steps, so both forms must keep the same
 * operations in the same order, or a sample's value would depend on its place in the run. Several
 * arrays are both input and output, and nothing else is remembered between calls.
 */
#include "ClipDivisors.h"

#include <algorithm>
#include <cmath>

#include "dsp/BlockMath.h"

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  // Undefined on other processors, where #if reads it as 0 and the AVX2 functions drop out
  // together with the calls to them. The target attribute compiles those functions without AVX2
  // being enabled for the whole build, so they may only be reached after usesVectorUnit().
  #define BRISOLT_CLIP_AVX2 1
#endif

namespace
{
float heldToFullScale (float v)
{
    // A NaN fails both comparisons and passes through unchanged; divisorFor then answers it with
    // 1.
    return v < -1.0f ? -1.0f : (1.0f < v ? 1.0f : v);
}

// The divisor that takes y to its clipped value: y = 2 clipped to 1 gives 2. Near-zero clipped
// values are excluded, so silence gives 1 and not 0 / 0.
float divisorFor (float y, float clipped)
{
    return (std::abs (clipped) < 1.0e-20f || ! std::isfinite (clipped)) ? 1.0f : y / clipped;
}

#if BRISOLT_CLIP_AVX2
__attribute__ ((target ("avx2"))) __m256 absOf (__m256 v)
{
    return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v);
}

__attribute__ ((target ("avx2"))) __m256 isFinite (__m256 v)
{
    // The ordered comparison is false for a NaN as well as for infinity.
    return _mm256_cmp_ps (absOf (v), _mm256_set1_ps (INFINITY), _CMP_LT_OQ);
}

__attribute__ ((target ("avx2"))) __m256 heldToFullScale (__m256 v)
{
    const auto one = _mm256_set1_ps (1.0f);
    const auto minusOne = _mm256_set1_ps (-1.0f);
    auto held = _mm256_blendv_ps (v, one, _mm256_cmp_ps (one, v, _CMP_LT_OQ));
    return _mm256_blendv_ps (held, minusOne, _mm256_cmp_ps (v, minusOne, _CMP_LT_OQ));
}

__attribute__ ((target ("avx2"))) __m256 divisorFor (__m256 y, __m256 clipped)
{
    // "Not less than, or unordered" is the exact negation of the scalar <, so a NaN passes this
    // half and is rejected by isFinite.
    const auto usable = _mm256_and_ps (_mm256_cmp_ps (absOf (clipped), _mm256_set1_ps (1.0e-20f), _CMP_NLT_UQ), isFinite (clipped));
    // Every lane is divided, even by zero; the blend discards the quotients of unusable lanes.
    return _mm256_blendv_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (y, clipped), usable);
}

__attribute__ ((target ("avx2"))) __m256 positivePart (__m256 v)
{
    // Matches std::max (0.0f, v): a NaN is not above 0, so its lane becomes +0.
    return _mm256_and_ps (v, _mm256_cmp_ps (_mm256_setzero_ps(), v, _CMP_LT_OQ));
}

__attribute__ ((target ("avx2"))) void computeAvx2 (const float* y, float* divisors, float* overshoots, float* clips, float* clipOvershoots, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto value = _mm256_loadu_ps (y + i);
        // Loaded before the store into the same array further down replaces the gain computer's
        // divisors with the path's own.
        const auto d = _mm256_loadu_ps (divisors + i);
        const auto dUsable = _mm256_andnot_ps (_mm256_cmp_ps (d, _mm256_setzero_ps(), _CMP_EQ_OQ), isFinite (d));
        const auto ratio = _mm256_blendv_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (value, d), dUsable);
        const auto clipped = heldToFullScale (ratio);
        _mm256_storeu_ps (overshoots + i, positivePart (_mm256_sub_ps (ratio, clipped)));
        _mm256_storeu_ps (divisors + i, divisorFor (value, clipped));

        const auto hard = heldToFullScale (value);
        _mm256_storeu_ps (clipOvershoots + i, positivePart (_mm256_sub_ps (absOf (value), absOf (hard))));
        _mm256_storeu_ps (clips + i, divisorFor (value, hard));
    }
    // The last n % 8 samples, with every pointer moved on by the samples already done.
    ClipDivisors::computeScalar (y + i, divisors + i, overshoots + i, clips + i, clipOvershoots + i, n - i);
}

// The vector form of max (1, linked), with 1 for lanes that are not finite: 0.4 gives 1, 2.5 stays
// 2.5, and infinity gives 1.
__attribute__ ((target ("avx2"))) __m256 finalDivisorOf (__m256 linked)
{
    const auto one = _mm256_set1_ps (1.0f);
    const auto atLeastOne = _mm256_blendv_ps (one, linked, _mm256_cmp_ps (one, linked, _CMP_LT_OQ));
    return _mm256_blendv_ps (one, atLeastOne, isFinite (linked));
}

__attribute__ ((target ("avx2"))) void finalDivisorsAvx2 (float* gain0, const float* clip0, float* gain1, const float* clip1, int channels,
                                                          float blend, float link, int n)
{
    const auto keep = _mm256_set1_ps (1.0f - blend);
    const auto share = _mm256_set1_ps (blend);
    const auto own = _mm256_set1_ps (1.0f - link);
    const auto linkShare = _mm256_set1_ps (link);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto g0 = _mm256_add_ps (_mm256_mul_ps (keep, _mm256_loadu_ps (gain0 + i)), _mm256_mul_ps (share, _mm256_loadu_ps (clip0 + i)));
        // With one channel gain1 and clip1 are never loaded, so they may be null.
        if (channels != 2)
        {
            _mm256_storeu_ps (gain0 + i, finalDivisorOf (g0));
            continue;
        }
        const auto g1 = _mm256_add_ps (_mm256_mul_ps (keep, _mm256_loadu_ps (gain1 + i)), _mm256_mul_ps (share, _mm256_loadu_ps (clip1 + i)));
        // std::max (g0, g1): g1 where g0 < g1, else g0.
        const auto louder = _mm256_blendv_ps (g0, g1, _mm256_cmp_ps (g0, g1, _CMP_LT_OQ));
        const auto louderShare = _mm256_mul_ps (linkShare, louder);
        _mm256_storeu_ps (gain0 + i, finalDivisorOf (_mm256_add_ps (_mm256_mul_ps (own, g0), louderShare)));
        _mm256_storeu_ps (gain1 + i, finalDivisorOf (_mm256_add_ps (_mm256_mul_ps (own, g1), louderShare)));
    }
    // Null pointers stay null, since adding an offset to one is undefined.
    ClipDivisors::finalDivisorsScalar (gain0 + i, clip0 + i, gain1 != nullptr ? gain1 + i : nullptr, clip1 != nullptr ? clip1 + i : nullptr,
                                       channels, blend, link, n - i);
}

__attribute__ ((target ("avx2"))) void addEngagedFirstStageAvx2 (const float* firstStage, float* readout, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto raw = _mm256_loadu_ps (firstStage + i);
        // Negates the scalar b < 1e-6 test, so negative and tiny values are replaced by 1 along
        // with those that are not finite.
        const auto usable = _mm256_and_ps (isFinite (raw), _mm256_cmp_ps (raw, _mm256_set1_ps (1.0e-6f), _CMP_NLT_UQ));
        const auto b = _mm256_blendv_ps (_mm256_set1_ps (1.0f), raw, usable);
        _mm256_storeu_ps (readout + i, finalDivisorOf (_mm256_mul_ps (b, _mm256_loadu_ps (readout + i))));
    }
    ClipDivisors::addEngagedFirstStageScalar (firstStage + i, readout + i, n - i);
}

__attribute__ ((target ("avx2"))) void divideByLinkedAvx2 (float* x0, float* x1, const float* gain0, const float* gain1, int channels, float link,
                                                          int n)
{
    const auto own = _mm256_set1_ps (1.0f - link);
    const auto linkShare = _mm256_set1_ps (link);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        // Signs are dropped before linking, so the louder channel is the one with the larger
        // magnitude.
        const auto a = absOf (_mm256_loadu_ps (gain0 + i));
        if (channels != 2)
        {
            _mm256_storeu_ps (x0 + i, _mm256_div_ps (_mm256_loadu_ps (x0 + i), finalDivisorOf (a)));
            continue;
        }
        const auto b = absOf (_mm256_loadu_ps (gain1 + i));
        // std::max (a, b): b where a < b, else a.
        const auto louderShare = _mm256_mul_ps (linkShare, _mm256_blendv_ps (a, b, _mm256_cmp_ps (a, b, _CMP_LT_OQ)));
        _mm256_storeu_ps (x0 + i, _mm256_div_ps (_mm256_loadu_ps (x0 + i), finalDivisorOf (_mm256_add_ps (_mm256_mul_ps (own, a), louderShare))));
        _mm256_storeu_ps (x1 + i, _mm256_div_ps (_mm256_loadu_ps (x1 + i), finalDivisorOf (_mm256_add_ps (_mm256_mul_ps (own, b), louderShare))));
    }
    ClipDivisors::divideByLinkedScalar (x0 + i, x1 != nullptr ? x1 + i : nullptr, gain0 + i, gain1 != nullptr ? gain1 + i : nullptr, channels,
                                        link, n - i);
}

__attribute__ ((target ("avx2"))) void multiplyByReciprocalsAvx2 (float* samples, const float* divisors, int n)
{
    const auto one = _mm256_set1_ps (1.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto d = _mm256_loadu_ps (divisors + i);
        const auto usable = _mm256_cmp_ps (d, _mm256_set1_ps (1.0e-10f), _CMP_GT_OQ);
        // Reciprocal first, then a product, as in the scalar form: the two roundings can differ
        // from a single division in the last bit, so the two steps must not be merged.
        const auto factor = _mm256_blendv_ps (one, _mm256_div_ps (one, d), usable);
        _mm256_storeu_ps (samples + i, _mm256_mul_ps (_mm256_loadu_ps (samples + i), factor));
    }
    ClipDivisors::multiplyByReciprocalsScalar (samples + i, divisors + i, n - i);
}

__attribute__ ((target ("avx2"))) void divideAvx2 (float* samples, const float* divisors, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (samples + i, _mm256_div_ps (_mm256_loadu_ps (samples + i), _mm256_loadu_ps (divisors + i)));
    // Plain division has no separate scalar function, so the tail is done here.
    for (; i < n; ++i)
        samples[i] = samples[i] / divisors[i];
}
#endif

// Kept outside the AVX2 section because the scalar forms need it in every build. Finiteness is
// tested first, as std::max alone would let infinity through.
float finalDivisorOf (float linked)
{
    return std::isfinite (linked) ? std::max (1.0f, linked) : 1.0f;
}
} // namespace

namespace ClipDivisors
{
void computeScalar (const float* y, float* divisors, float* overshoots, float* clips, float* clipOvershoots, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto value = y[i];
        const auto d = divisors[i];
        // For y = 3 and d = 1.5 the ratio is 2, held to 1: overshoot 1, divisor 3 / 1 = 3. For y =
        // 1.5 and d = 3 the ratio 0.5 is not clipped, so the divisor is d again, 3, and the
        // overshoot 0.
        const auto ratio = (d == 0.0f || ! std::isfinite (d)) ? 1.0f : value / d;
        const auto clipped = heldToFullScale (ratio);
        // The difference is signed, so a ratio of -1.5 held to -1 gives 0 here; the clip-only path
        // below compares magnitudes and gives 0.5 for a sample of -1.5.
        overshoots[i] = std::max (0.0f, ratio - clipped);
        divisors[i] = divisorFor (value, clipped);

        const auto hard = heldToFullScale (value);
        clipOvershoots[i] = std::max (0.0f, std::abs (value) - std::abs (hard));
        clips[i] = divisorFor (value, hard);
    }
}

void finalDivisorsScalar (float* gain0, const float* clip0, float* gain1, const float* clip1, int channels, float blend, float link, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // With blend 0.25, a gain of 2 and a clip divisor of 4 give 1.5 + 1 = 2.5.
        const auto g0 = (1.0f - blend) * gain0[i] + blend * clip0[i];
        if (channels != 2)
        {
            gain0[i] = finalDivisorOf (g0);
            continue;
        }
        const auto g1 = (1.0f - blend) * gain1[i] + blend * clip1[i];
        const auto louder = std::max (g0, g1);
        // With link 0.5, g0 = 1 and g1 = 3, channel 0 gets 0.5 + 1.5 = 2 and channel 1 stays at 3.
        // Linking only raises the quieter channel's divisor; link 1 makes both equal.
        gain0[i] = finalDivisorOf ((1.0f - link) * g0 + link * louder);
        gain1[i] = finalDivisorOf ((1.0f - link) * g1 + link * louder);
    }
}

void finalDivisors (float* gain0, const float* clip0, float* gain1, const float* clip1, int channels, float blend, float link, int n)
{
#if BRISOLT_CLIP_AVX2
    if (BlockMath::usesVectorUnit())
        return finalDivisorsAvx2 (gain0, clip0, gain1, clip1, channels, blend, link, n);
#endif
    finalDivisorsScalar (gain0, clip0, gain1, clip1, channels, blend, link, n);
}

void addEngagedFirstStageScalar (const float* firstStage, float* readout, int n)
{
    for (int i = 0; i < n; ++i)
    {
        auto b = firstStage[i];
        if (! std::isfinite (b) || b < 1.0e-6f)
            b = 1.0f;
        // A first stage of 2 and a readout of 1.5 give 3; 0.5 and 1.5 give 0.75, held to 1, so the
        // readout never falls below 1.
        readout[i] = finalDivisorOf (b * readout[i]);
    }
}

void addEngagedFirstStage (const float* firstStage, float* readout, int n)
{
#if BRISOLT_CLIP_AVX2
    if (BlockMath::usesVectorUnit())
        return addEngagedFirstStageAvx2 (firstStage, readout, n);
#endif
    addEngagedFirstStageScalar (firstStage, readout, n);
}

void divideByLinkedScalar (float* x0, float* x1, const float* gain0, const float* gain1, int channels, float link, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto a = std::abs (gain0[i]);
        if (channels != 2)
        {
            // The divisor is at least 1, so this division can lower a sample's magnitude but never
            // raise it.
            x0[i] = x0[i] / finalDivisorOf (a);
            continue;
        }
        const auto b = std::abs (gain1[i]);
        const auto louder = std::max (a, b);
        x0[i] = x0[i] / finalDivisorOf ((1.0f - link) * a + link * louder);
        x1[i] = x1[i] / finalDivisorOf ((1.0f - link) * b + link * louder);
    }
}

void divideByLinked (float* x0, float* x1, const float* gain0, const float* gain1, int channels, float link, int n)
{
#if BRISOLT_CLIP_AVX2
    if (BlockMath::usesVectorUnit())
        return divideByLinkedAvx2 (x0, x1, gain0, gain1, channels, link, n);
#endif
    divideByLinkedScalar (x0, x1, gain0, gain1, channels, link, n);
}

void multiplyByReciprocalsScalar (float* samples, const float* divisors, int n)
{
    // A zero, negative or NaN divisor fails the comparison and leaves the sample as it is.
    for (int i = 0; i < n; ++i)
        samples[i] = samples[i] * (divisors[i] > 1.0e-10f ? 1.0f / divisors[i] : 1.0f);
}

void multiplyByReciprocals (float* samples, const float* divisors, int n)
{
#if BRISOLT_CLIP_AVX2
    if (BlockMath::usesVectorUnit())
        return multiplyByReciprocalsAvx2 (samples, divisors, n);
#endif
    multiplyByReciprocalsScalar (samples, divisors, n);
}

// Unlike multiplyByReciprocals this has no guard: a divisor of 0 gives infinity or NaN, so callers
// must pass nonzero divisors.
void divide (float* samples, const float* divisors, int n)
{
#if BRISOLT_CLIP_AVX2
    if (BlockMath::usesVectorUnit())
        return divideAvx2 (samples, divisors, n);
#endif
    for (int i = 0; i < n; ++i)
        samples[i] = samples[i] / divisors[i];
}

// divisors is replaced in place, so a second call on the same arrays would take the first call's
// results for the gain computer's divisors.
void compute (const float* y, float* divisors, float* overshoots, float* clips, float* clipOvershoots, int n)
{
#if BRISOLT_CLIP_AVX2
    if (BlockMath::usesVectorUnit())
        return computeAvx2 (y, divisors, overshoots, clips, clipOvershoots, n);
#endif
    computeScalar (y, divisors, overshoots, clips, clipOvershoots, n);
}
} // namespace ClipDivisors
