#include "BlockMath.h"

#include <algorithm>
#include <cmath>

#include "dsp/FastMath.h"

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  #define BRISOLT_BLOCK_MATH_AVX2 1
#endif

namespace
{
double flooredDecibels (double gain, double floorDb)
{
    return gain > 0.0 ? std::max (floorDb, FastMath::gainToDecibels (gain)) : floorDb;
}

float silencedReciprocalGainOf (double dB, double silentAtOrBelowDb, float silentValue)
{
    return dB > silentAtOrBelowDb ? (float) (1.0 / FastMath::decibelsToGain (dB)) : silentValue;
}

#if BRISOLT_BLOCK_MATH_AVX2
// log2 x = exponent + log2 (centre) + log2 (1 + r): the table's centre nearest the mantissa m, r := m / centre - 1.
struct Log2Reduction
{
    __m256d exponent, log2OfCentre, r;
};

__attribute__ ((target ("avx2"), always_inline)) inline Log2Reduction reduceForLog2 (__m256d x, const FastMath::Detail::Tables& tables)
{
    const auto bits = _mm256_castpd_si256 (x);
    // The biased exponent as a double, exactly: its bits under 2^52.
    const auto biased = _mm256_or_si256 (_mm256_srli_epi64 (bits, 52), _mm256_castpd_si256 (_mm256_set1_pd (4503599627370496.0)));
    const auto exponent = _mm256_sub_pd (_mm256_sub_pd (_mm256_castsi256_pd (biased), _mm256_set1_pd (4503599627370496.0)),
                                         _mm256_set1_pd (1023.0));
    const auto index = _mm256_and_si256 (_mm256_srli_epi64 (bits, 46), _mm256_set1_epi64x (FastMath::Detail::tableSize - 1));
    const auto m = _mm256_castsi256_pd (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffLL)),
                                                         _mm256_set1_epi64x (0x3ff0000000000000LL)));
    const auto inverseCentre = _mm256_i64gather_pd (tables.inverseCentres, index, 8);
    const auto log2OfCentre = _mm256_i64gather_pd (tables.log2OfCentres, index, 8);
    return { exponent, log2OfCentre, _mm256_sub_pd (_mm256_mul_pd (m, inverseCentre), _mm256_set1_pd (1.0)) };
}

__attribute__ ((target ("avx2"), always_inline)) inline __m256d log2FromReduction (const Log2Reduction& reduced, __m256d logOfRatio)
{
    return _mm256_add_pd (_mm256_add_pd (reduced.exponent, reduced.log2OfCentre), _mm256_mul_pd (logOfRatio, _mm256_set1_pd (1.4426950408889634)));
}

// FastMath::log2 on four values inside its fast range, step by step as it computes them.
__attribute__ ((target ("avx2"), always_inline)) inline __m256d log2OfFour (__m256d x, const FastMath::Detail::Tables& tables)
{
    const auto reduced = reduceForLog2 (x, tables);
    const auto r = reduced.r;
    const auto one = _mm256_set1_pd (1.0);
    const auto r2 = _mm256_mul_pd (r, r);
    const auto r4 = _mm256_mul_pd (r2, r2);
    const auto low = _mm256_add_pd (_mm256_mul_pd (r, _mm256_sub_pd (one, _mm256_mul_pd (_mm256_set1_pd (0.5), r))),
                                    _mm256_mul_pd (_mm256_mul_pd (r2, r),
                                                   _mm256_sub_pd (_mm256_set1_pd (1.0 / 3.0), _mm256_mul_pd (_mm256_set1_pd (0.25), r))));
    const auto high = _mm256_mul_pd (r, _mm256_add_pd (_mm256_sub_pd (_mm256_set1_pd (1.0 / 5.0), _mm256_mul_pd (r, _mm256_set1_pd (1.0 / 6.0))),
                                                       _mm256_mul_pd (r2, _mm256_set1_pd (1.0 / 7.0))));
    return log2FromReduction (reduced, _mm256_add_pd (low, _mm256_mul_pd (r4, high)));
}

// log2 x to within 1e-11 in absolute terms: the series of the table's ratio stops at its fourth power.
__attribute__ ((target ("avx2"), always_inline)) inline __m256d closeLog2OfFour (__m256d x, const FastMath::Detail::Tables& tables)
{
    const auto reduced = reduceForLog2 (x, tables);
    const auto r = reduced.r;
    auto series = _mm256_sub_pd (_mm256_set1_pd (1.0 / 3.0), _mm256_mul_pd (_mm256_set1_pd (0.25), r));
    series = _mm256_sub_pd (_mm256_set1_pd (0.5), _mm256_mul_pd (r, series));
    series = _mm256_sub_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (r, series));
    return log2FromReduction (reduced, _mm256_mul_pd (r, series));
}

// 2^x = 2^octave x 2^(index / 64) x e^z, |z| <= ln 2 / 128: scale and power hold the first two factors.
struct Exp2Reduction
{
    __m256d z, power, scale;
};

__attribute__ ((target ("avx2"), always_inline)) inline Exp2Reduction reduceForExp2 (__m256d x, const FastMath::Detail::Tables& tables)
{
    const auto shift = _mm256_set1_pd (6755399441055744.0);
    const auto scaled = _mm256_mul_pd (x, _mm256_set1_pd ((double) FastMath::Detail::tableSize));
    const auto shifted = _mm256_add_pd (scaled, shift);
    const auto k = _mm256_sub_pd (shifted, shift);
    const auto z = _mm256_mul_pd (_mm256_sub_pd (scaled, k), _mm256_set1_pd (0.6931471805599453 / FastMath::Detail::tableSize));
    // k sits in the low bits of the shifted sum: 1.5 x 2^52 + k has a unit in the last place of 1.
    const auto whole = _mm256_sub_epi64 (_mm256_castpd_si256 (shifted), _mm256_castpd_si256 (shift));
    const auto index = _mm256_and_si256 (whole, _mm256_set1_epi64x (FastMath::Detail::tableSize - 1));
    // (whole - index) is 64 times the octave, so shifting it by 46 puts the octave in the exponent field.
    const auto scale = _mm256_castsi256_pd (_mm256_add_epi64 (_mm256_slli_epi64 (_mm256_sub_epi64 (whole, index), 46),
                                                              _mm256_set1_epi64x (1023LL << 52)));
    return { z, _mm256_i64gather_pd (tables.powersOfTwo, index, 8), scale };
}

__attribute__ ((target ("avx2"), always_inline)) inline __m256d exp2FromReduction (const Exp2Reduction& reduced, __m256d expOfZ)
{
    return _mm256_mul_pd (_mm256_mul_pd (reduced.power, expOfZ), reduced.scale);
}

// FastMath::exp2 on four values inside its fast range.
__attribute__ ((target ("avx2"), always_inline)) inline __m256d exp2OfFour (__m256d x, const FastMath::Detail::Tables& tables)
{
    const auto reduced = reduceForExp2 (x, tables);
    const auto z = reduced.z;
    const auto z2 = _mm256_mul_pd (z, z);
    const auto inner = _mm256_add_pd (_mm256_add_pd (_mm256_set1_pd (0.5), _mm256_mul_pd (z, _mm256_set1_pd (1.0 / 6.0))),
                                      _mm256_mul_pd (z2, _mm256_add_pd (_mm256_set1_pd (1.0 / 24.0), _mm256_mul_pd (z, _mm256_set1_pd (1.0 / 120.0)))));
    return exp2FromReduction (reduced, _mm256_add_pd (_mm256_add_pd (_mm256_set1_pd (1.0), z), _mm256_mul_pd (z2, inner)));
}

// 2^x to within 1e-10 relative: the series of the remainder stops at its cube.
__attribute__ ((target ("avx2"), always_inline)) inline __m256d closeExp2OfFour (__m256d x, const FastMath::Detail::Tables& tables)
{
    const auto reduced = reduceForExp2 (x, tables);
    const auto z = reduced.z;
    auto p = _mm256_add_pd (_mm256_set1_pd (0.5), _mm256_mul_pd (z, _mm256_set1_pd (1.0 / 6.0)));
    p = _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (z, p));
    p = _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (z, p));
    return exp2FromReduction (reduced, p);
}

// Out of line (as scaledExp2Avx2), so the eight-lane forms' calls for their remainders
// run the code compiled for AVX2 alone, with no fused multiply-add in its libm path either.
template <bool close>
__attribute__ ((target ("avx2"), noinline)) void gainToDecibelsFlooredAvx2 (const double* in, double* out, int n, double floorDb)
{
    const auto& tables = FastMath::Detail::tables();
    const auto floor = _mm256_set1_pd (floorDb);
    const auto zero = _mm256_setzero_pd();
    const auto smallest = _mm256_set1_pd (2.2250738585072014e-308);
    const auto largest = _mm256_set1_pd (1.0e300);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto x = _mm256_loadu_pd (in + i);
        const auto positive = _mm256_cmp_pd (x, zero, _CMP_GT_OQ);
        const auto inRange = _mm256_and_pd (_mm256_cmp_pd (x, smallest, _CMP_GE_OQ), _mm256_cmp_pd (x, largest, _CMP_LE_OQ));
        const auto safe = _mm256_blendv_pd (_mm256_set1_pd (1.0), x, inRange);
        const auto log2 = close ? closeLog2OfFour (safe, tables) : log2OfFour (safe, tables);
        const auto dB = _mm256_mul_pd (_mm256_set1_pd (FastMath::decibelsPerOctave), log2);
        // Positive values outside the fast range (denormals, huge values) take libm's path,
        // from a copy of the inputs, as the output may be the input.
        double original[4];
        _mm256_storeu_pd (original, x);
        _mm256_storeu_pd (out + i, _mm256_blendv_pd (floor, _mm256_max_pd (dB, floor), positive));
        if (_mm256_movemask_pd (_mm256_andnot_pd (inRange, positive)) != 0)
            for (int j = 0; j < 4; ++j)
                out[i + j] = flooredDecibels (original[j], floorDb);
    }
    for (; i < n; ++i)
        out[i] = flooredDecibels (in[i], floorDb);
}

// 2^(in[i] x scale), as FastMath::exp2 (in[i] x scale) gives it.
template <bool close, typename Single>
__attribute__ ((target ("avx2"), noinline)) void scaledExp2Avx2 (const double* in, double* out, int n, double scale, Single single)
{
    const auto& tables = FastMath::Detail::tables();
    const auto lowest = _mm256_set1_pd (-1020.0);
    const auto highest = _mm256_set1_pd (1020.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // The inputs are copied first, as the output may be the input.
        double original[4];
        _mm256_storeu_pd (original, _mm256_loadu_pd (in + i));
        const auto x = _mm256_mul_pd (_mm256_loadu_pd (original), _mm256_set1_pd (scale));
        const auto inRange = _mm256_and_pd (_mm256_cmp_pd (x, lowest, _CMP_GT_OQ), _mm256_cmp_pd (x, highest, _CMP_LT_OQ));
        const auto safe = _mm256_blendv_pd (_mm256_setzero_pd(), x, inRange);
        _mm256_storeu_pd (out + i, close ? closeExp2OfFour (safe, tables) : exp2OfFour (safe, tables));
        if (_mm256_movemask_pd (inRange) != 0xf)
            for (int j = 0; j < 4; ++j)
                out[i + j] = single (original[j]);
    }
    for (; i < n; ++i)
        out[i] = single (in[i]);
}

template <bool close>
__attribute__ ((target ("avx2"))) void decibelsToGainAvx2 (const double* in, double* out, int n)
{
    scaledExp2Avx2<close> (in, out, n, FastMath::octavesPerDecibel, [] (double dB) { return FastMath::decibelsToGain (dB); });
}

// Scaling by 1 is exact, so these are FastMath::exp2's values.
__attribute__ ((target ("avx2"))) void exp2Avx2 (const double* in, double* out, int n)
{
    scaledExp2Avx2<false> (in, out, n, 1.0, [] (double x) { return FastMath::exp2 (x); });
}

__attribute__ ((target ("avx2"))) void squareRootsAvx2 (const double* in, double* out, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (out + i, _mm256_sqrt_pd (_mm256_loadu_pd (in + i)));
    for (; i < n; ++i)
        out[i] = std::sqrt (in[i]);
}

// Eight-entry tables for the single-precision forms, small enough to sit in one
// register each and be read with a permute instead of a gather.
struct SingleTables
{
    SingleTables()
    {
        for (int j = 0; j < 8; ++j)
        {
            // 1 / centre rounded to float, and the logarithm of exactly that value,
            // so the reduction m x inverse - 1 is the only rounding of the ratio.
            inverseCentres[j] = (float) (1.0 / (1.0 + (j + 0.5) / 8.0));
            log2OfCentres[j] = (float) -std::log2 ((double) inverseCentres[j]);
            powersOfTwo[j] = (float) std::exp2 (j / 8.0);
        }
    }
    float inverseCentres[8];
    float log2OfCentres[8];
    float powersOfTwo[8];
};

const SingleTables singleTables;

__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 eightFloatsOf (__m256d low, __m256d high)
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
}

// log2 of eight normal, positive floats: exponent + log2 (centre) + log2 (1 + r),
// the centre one of eight across the mantissa's octave, |r| <= 1 / 17, the series to r^5.
// Returns the exponent apart, as an integer, so it adds to the rest without rounding.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 log2OfMantissas (__m256 x, __m256i& exponent)
{
    const auto bits = _mm256_castps_si256 (x);
    exponent = _mm256_sub_epi32 (_mm256_srli_epi32 (bits, 23), _mm256_set1_epi32 (127));
    const auto index = _mm256_srli_epi32 (bits, 20); // permutes read only the low three bits
    const auto m = _mm256_castsi256_ps (_mm256_or_si256 (_mm256_and_si256 (bits, _mm256_set1_epi32 (0x007fffff)), _mm256_set1_epi32 (0x3f800000)));
    const auto inverse = _mm256_permutevar8x32_ps (_mm256_loadu_ps (singleTables.inverseCentres), index);
    const auto log2OfCentre = _mm256_permutevar8x32_ps (_mm256_loadu_ps (singleTables.log2OfCentres), index);
    const auto r = _mm256_fmsub_ps (m, inverse, _mm256_set1_ps (1.0f));
    auto p = _mm256_fmadd_ps (r, _mm256_set1_ps (1.0f / 5.0f), _mm256_set1_ps (-0.25f));
    p = _mm256_fmadd_ps (r, p, _mm256_set1_ps (1.0f / 3.0f));
    p = _mm256_fmadd_ps (r, p, _mm256_set1_ps (-0.5f));
    p = _mm256_fmadd_ps (r, p, _mm256_set1_ps (1.0f));
    return _mm256_fmadd_ps (_mm256_mul_ps (r, p), _mm256_set1_ps (1.4426950408889634f), log2OfCentre);
}

__attribute__ ((target ("avx2,fma"))) void gainToDecibelsFlooredSingleAvx2 (const double* in, double* out, int n, double floorDb)
{
    const auto floor = _mm256_set1_pd (floorDb);
    const auto dBPerOctave = _mm256_set1_pd (FastMath::decibelsPerOctave);
    // Inside float's normal range; anything else (zero, denormals, huge, inf, NaN) goes one at a time.
    const auto smallest = _mm256_set1_pd (1.0e-37);
    const auto largest = _mm256_set1_pd (1.0e37);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto x0 = _mm256_loadu_pd (in + i);
        const auto x1 = _mm256_loadu_pd (in + i + 4);
        const auto inRange0 = _mm256_and_pd (_mm256_cmp_pd (x0, smallest, _CMP_GE_OQ), _mm256_cmp_pd (x0, largest, _CMP_LE_OQ));
        const auto inRange1 = _mm256_and_pd (_mm256_cmp_pd (x1, smallest, _CMP_GE_OQ), _mm256_cmp_pd (x1, largest, _CMP_LE_OQ));
        // Lanes out of range give garbage here, never used.
        __m256i exponent;
        const auto log2OfMantissa = log2OfMantissas (eightFloatsOf (x0, x1), exponent);
        const auto dB0 = _mm256_mul_pd (dBPerOctave, _mm256_add_pd (_mm256_cvtepi32_pd (_mm256_castsi256_si128 (exponent)),
                                                                   _mm256_cvtps_pd (_mm256_castps256_ps128 (log2OfMantissa))));
        const auto dB1 = _mm256_mul_pd (dBPerOctave, _mm256_add_pd (_mm256_cvtepi32_pd (_mm256_extracti128_si256 (exponent, 1)),
                                                                   _mm256_cvtps_pd (_mm256_extractf128_ps (log2OfMantissa, 1))));
        // Each value is read before its own result is stored, so out may be in.
        if ((_mm256_movemask_pd (inRange0) & _mm256_movemask_pd (inRange1)) != 0xf)
            for (int j = 0; j < 8; ++j)
                out[i + j] = flooredDecibels (in[i + j], floorDb);
        else
        {
            _mm256_storeu_pd (out + i, _mm256_max_pd (dB0, floor));
            _mm256_storeu_pd (out + i + 4, _mm256_max_pd (dB1, floor));
        }
    }
    for (; i < n; ++i)
        out[i] = flooredDecibels (in[i], floorDb);
}

// 2^t of eight floats with |t| < 125: 2^octave x 2^(j / 8) x 2^f, |f| <= 1 / 16, the series of 2^f to f^4.
// t comes as four doubles twice, split into its whole eighths and the rest before it is rounded to float.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 exp2OfEight (__m256d t0, __m256d t1)
{
    const auto shift = _mm256_set1_pd (6755399441055744.0);
    const auto eighths0 = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (t0, _mm256_set1_pd (8.0)), shift), shift);
    const auto eighths1 = _mm256_sub_pd (_mm256_add_pd (_mm256_mul_pd (t1, _mm256_set1_pd (8.0)), shift), shift);
    // The rest is exact: t and its nearest eighth lie within a factor of two of each other, or that eighth is 0.
    const auto f = eightFloatsOf (_mm256_fnmadd_pd (eighths0, _mm256_set1_pd (0.125), t0), _mm256_fnmadd_pd (eighths1, _mm256_set1_pd (0.125), t1));
    const auto whole = _mm256_insertf128_si256 (_mm256_castsi128_si256 (_mm256_cvtpd_epi32 (eighths0)), _mm256_cvtpd_epi32 (eighths1), 1);
    const auto power = _mm256_permutevar8x32_ps (_mm256_loadu_ps (singleTables.powersOfTwo), whole);
    const auto scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (_mm256_srai_epi32 (whole, 3), _mm256_set1_epi32 (127)), 23));
    const auto ln2 = 0.6931471805599453;
    auto p = _mm256_fmadd_ps (f, _mm256_set1_ps ((float) (ln2 * ln2 * ln2 * ln2 / 24.0)), _mm256_set1_ps ((float) (ln2 * ln2 * ln2 / 6.0)));
    p = _mm256_fmadd_ps (f, p, _mm256_set1_ps ((float) (ln2 * ln2 / 2.0)));
    p = _mm256_fmadd_ps (f, p, _mm256_set1_ps ((float) ln2));
    // 2^(j / 8) + 2^(j / 8) x f p, so the ratio near 1 rounds with the small part only; the octave's scaling is exact.
    return _mm256_mul_ps (_mm256_fmadd_ps (_mm256_mul_ps (f, p), power, power), scale);
}

// Eight masks of double comparisons, two groups of four, as eight float masks in the same order.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 eightMasksOf (__m256d low, __m256d high)
{
    // Within each half, one 32-bit word of every 64-bit mask, then the halves' middle quarters swapped.
    const auto words = _mm256_shuffle_ps (_mm256_castpd_ps (low), _mm256_castpd_ps (high), _MM_SHUFFLE (2, 0, 2, 0));
    return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (words), _MM_SHUFFLE (3, 1, 2, 0)));
}

__attribute__ ((target ("avx2,fma"))) void decibelsToReciprocalGainSingleAvx2 (const double* in, float* out, int n, double silentAtOrBelowDb,
                                                                                 float silentValue)
{
    const auto octavesPerNegatedDecibel = _mm256_set1_pd (-FastMath::octavesPerDecibel);
    const auto lowest = _mm256_set1_pd (-125.0);
    const auto highest = _mm256_set1_pd (125.0);
    const auto audible = _mm256_set1_pd (silentAtOrBelowDb);
    const auto silent = _mm256_set1_ps (silentValue);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto dB0 = _mm256_loadu_pd (in + i);
        const auto dB1 = _mm256_loadu_pd (in + i + 4);
        const auto t0 = _mm256_mul_pd (dB0, octavesPerNegatedDecibel);
        const auto t1 = _mm256_mul_pd (dB1, octavesPerNegatedDecibel);
        const auto inRange0 = _mm256_and_pd (_mm256_cmp_pd (t0, lowest, _CMP_GT_OQ), _mm256_cmp_pd (t0, highest, _CMP_LT_OQ));
        const auto inRange1 = _mm256_and_pd (_mm256_cmp_pd (t1, lowest, _CMP_GT_OQ), _mm256_cmp_pd (t1, highest, _CMP_LT_OQ));
        // Not above the silence's level, NaN included.
        const auto silenced = eightMasksOf (_mm256_cmp_pd (dB0, audible, _CMP_NGT_UQ), _mm256_cmp_pd (dB1, audible, _CMP_NGT_UQ));
        const auto reciprocal = exp2OfEight (t0, t1); // garbage in lanes out of range, never used
        if ((_mm256_movemask_pd (inRange0) & _mm256_movemask_pd (inRange1)) != 0xf)
            for (int j = 0; j < 8; ++j)
                out[i + j] = silencedReciprocalGainOf (in[i + j], silentAtOrBelowDb, silentValue);
        else
            _mm256_storeu_ps (out + i, _mm256_blendv_ps (reciprocal, silent, silenced));
    }
    for (; i < n; ++i)
        out[i] = silencedReciprocalGainOf (in[i], silentAtOrBelowDb, silentValue);
}

// The forms eight values at a time: each lane takes the four-lane form's
// operations in the same order, with no fused multiply-add (contraction off, as
// the AVX-512 target would otherwise allow it), and the 64-entry tables are read
// from registers by permutes instead of gathers.
  #if defined(__clang__)
    #pragma clang attribute push(__attribute__ ((target ("avx512f"))), apply_to = function)
    #pragma clang fp contract(off)
  #else
    #pragma GCC push_options
    #pragma GCC target("avx512f")
    #pragma GCC optimize("fp-contract=off")
  #endif
struct WideTable
{
    __m512d part[FastMath::Detail::tableSize / 8];
};

[[gnu::always_inline]] inline WideTable wideTableOf (const double* table)
{
    WideTable t;
    for (int k = 0; k < FastMath::Detail::tableSize / 8; ++k)
        t.part[k] = _mm512_loadu_pd (table + 8 * k);
    return t;
}

// Each index's entry: its low four bits pick it within a pair of parts, bits 4 and 5 the pair.
[[gnu::always_inline]] inline __m512d lookUp (const WideTable& t, __m512i index)
{
    static_assert (FastMath::Detail::tableSize == 64, "four pairs of eight entries");
    const auto pair0 = _mm512_permutex2var_pd (t.part[0], index, t.part[1]);
    const auto pair1 = _mm512_permutex2var_pd (t.part[2], index, t.part[3]);
    const auto pair2 = _mm512_permutex2var_pd (t.part[4], index, t.part[5]);
    const auto pair3 = _mm512_permutex2var_pd (t.part[6], index, t.part[7]);
    const auto bit4 = _mm512_test_epi64_mask (index, _mm512_set1_epi64 (16));
    const auto bit5 = _mm512_test_epi64_mask (index, _mm512_set1_epi64 (32));
    return _mm512_mask_blend_pd (bit5, _mm512_mask_blend_pd (bit4, pair0, pair1), _mm512_mask_blend_pd (bit4, pair2, pair3));
}

// log2OfFour's or closeLog2OfFour's steps.
template <bool close>
[[gnu::always_inline]] inline __m512d log2OfEight (__m512d x, const WideTable& inverseCentres, const WideTable& log2OfCentres)
{
    const auto bits = _mm512_castpd_si512 (x);
    const auto biased = _mm512_or_si512 (_mm512_srli_epi64 (bits, 52), _mm512_castpd_si512 (_mm512_set1_pd (4503599627370496.0)));
    const auto exponent = _mm512_sub_pd (_mm512_sub_pd (_mm512_castsi512_pd (biased), _mm512_set1_pd (4503599627370496.0)),
                                         _mm512_set1_pd (1023.0));
    const auto index = _mm512_and_si512 (_mm512_srli_epi64 (bits, 46), _mm512_set1_epi64 (FastMath::Detail::tableSize - 1));
    const auto m = _mm512_castsi512_pd (_mm512_or_si512 (_mm512_and_si512 (bits, _mm512_set1_epi64 (0x000fffffffffffffLL)),
                                                         _mm512_set1_epi64 (0x3ff0000000000000LL)));
    const auto one = _mm512_set1_pd (1.0);
    const auto r = _mm512_sub_pd (_mm512_mul_pd (m, lookUp (inverseCentres, index)), one);
    __m512d logOfRatio;
    if constexpr (close)
    {
        auto series = _mm512_sub_pd (_mm512_set1_pd (1.0 / 3.0), _mm512_mul_pd (_mm512_set1_pd (0.25), r));
        series = _mm512_sub_pd (_mm512_set1_pd (0.5), _mm512_mul_pd (r, series));
        series = _mm512_sub_pd (one, _mm512_mul_pd (r, series));
        logOfRatio = _mm512_mul_pd (r, series);
    }
    else
    {
        const auto r2 = _mm512_mul_pd (r, r);
        const auto r4 = _mm512_mul_pd (r2, r2);
        const auto low = _mm512_add_pd (_mm512_mul_pd (r, _mm512_sub_pd (one, _mm512_mul_pd (_mm512_set1_pd (0.5), r))),
                                        _mm512_mul_pd (_mm512_mul_pd (r2, r),
                                                       _mm512_sub_pd (_mm512_set1_pd (1.0 / 3.0), _mm512_mul_pd (_mm512_set1_pd (0.25), r))));
        const auto high = _mm512_mul_pd (r, _mm512_add_pd (_mm512_sub_pd (_mm512_set1_pd (1.0 / 5.0), _mm512_mul_pd (r, _mm512_set1_pd (1.0 / 6.0))),
                                                           _mm512_mul_pd (r2, _mm512_set1_pd (1.0 / 7.0))));
        logOfRatio = _mm512_add_pd (low, _mm512_mul_pd (r4, high));
    }
    return _mm512_add_pd (_mm512_add_pd (exponent, lookUp (log2OfCentres, index)), _mm512_mul_pd (logOfRatio, _mm512_set1_pd (1.4426950408889634)));
}

// exp2OfFour's or closeExp2OfFour's steps.
template <bool close>
[[gnu::always_inline]] inline __m512d exp2OfEight (__m512d x, const WideTable& powersOfTwo)
{
    const auto shift = _mm512_set1_pd (6755399441055744.0);
    const auto scaled = _mm512_mul_pd (x, _mm512_set1_pd ((double) FastMath::Detail::tableSize));
    const auto shifted = _mm512_add_pd (scaled, shift);
    const auto k = _mm512_sub_pd (shifted, shift);
    const auto z = _mm512_mul_pd (_mm512_sub_pd (scaled, k), _mm512_set1_pd (0.6931471805599453 / FastMath::Detail::tableSize));
    const auto whole = _mm512_sub_epi64 (_mm512_castpd_si512 (shifted), _mm512_castpd_si512 (shift));
    const auto index = _mm512_and_si512 (whole, _mm512_set1_epi64 (FastMath::Detail::tableSize - 1));
    const auto scale = _mm512_castsi512_pd (_mm512_add_epi64 (_mm512_slli_epi64 (_mm512_sub_epi64 (whole, index), 46),
                                                              _mm512_set1_epi64 (1023LL << 52)));
    const auto one = _mm512_set1_pd (1.0);
    __m512d p;
    if constexpr (close)
    {
        p = _mm512_add_pd (_mm512_set1_pd (0.5), _mm512_mul_pd (z, _mm512_set1_pd (1.0 / 6.0)));
        p = _mm512_add_pd (one, _mm512_mul_pd (z, p));
        p = _mm512_add_pd (one, _mm512_mul_pd (z, p));
    }
    else
    {
        const auto z2 = _mm512_mul_pd (z, z);
        const auto inner = _mm512_add_pd (_mm512_add_pd (_mm512_set1_pd (0.5), _mm512_mul_pd (z, _mm512_set1_pd (1.0 / 6.0))),
                                          _mm512_mul_pd (z2, _mm512_add_pd (_mm512_set1_pd (1.0 / 24.0), _mm512_mul_pd (z, _mm512_set1_pd (1.0 / 120.0)))));
        p = _mm512_add_pd (_mm512_add_pd (one, z), _mm512_mul_pd (z2, inner));
    }
    return _mm512_mul_pd (_mm512_mul_pd (lookUp (powersOfTwo, index), p), scale);
}

// A group of eight with a value for libm's path goes through the four-lane form, as
// do the last n % 8 values: so every value is the one that form gives.
template <bool close>
void gainToDecibelsFlooredAvx512 (const double* in, double* out, int n, double floorDb)
{
    const auto& tables = FastMath::Detail::tables();
    const auto inverseCentres = wideTableOf (tables.inverseCentres);
    const auto log2OfCentres = wideTableOf (tables.log2OfCentres);
    const auto floor = _mm512_set1_pd (floorDb);
    const auto zero = _mm512_setzero_pd();
    const auto smallest = _mm512_set1_pd (2.2250738585072014e-308);
    const auto largest = _mm512_set1_pd (1.0e300);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto x = _mm512_loadu_pd (in + i);
        const auto positive = _mm512_cmp_pd_mask (x, zero, _CMP_GT_OQ);
        const auto inRange = (__mmask8) (_mm512_cmp_pd_mask (x, smallest, _CMP_GE_OQ) & _mm512_cmp_pd_mask (x, largest, _CMP_LE_OQ));
        if ((positive & ~inRange) != 0)
        {
            gainToDecibelsFlooredAvx2<close> (in + i, out + i, 8, floorDb);
            continue;
        }
        const auto safe = _mm512_mask_blend_pd (inRange, _mm512_set1_pd (1.0), x);
        const auto dB = _mm512_mul_pd (_mm512_set1_pd (FastMath::decibelsPerOctave), log2OfEight<close> (safe, inverseCentres, log2OfCentres));
        _mm512_storeu_pd (out + i, _mm512_mask_blend_pd (positive, floor, _mm512_max_pd (dB, floor)));
    }
    gainToDecibelsFlooredAvx2<close> (in + i, out + i, n - i, floorDb);
}

// 2^(in[i] x scale) as fourLanes gives it.
template <bool close>
void scaledExp2Avx512 (const double* in, double* out, int n, double scale, void (*fourLanes) (const double*, double*, int))
{
    const auto powersOfTwo = wideTableOf (FastMath::Detail::tables().powersOfTwo);
    const auto lowest = _mm512_set1_pd (-1020.0);
    const auto highest = _mm512_set1_pd (1020.0);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const auto x = _mm512_mul_pd (_mm512_loadu_pd (in + i), _mm512_set1_pd (scale));
        if ((__mmask8) (_mm512_cmp_pd_mask (x, lowest, _CMP_GT_OQ) & _mm512_cmp_pd_mask (x, highest, _CMP_LT_OQ)) != 0xff)
        {
            fourLanes (in + i, out + i, 8);
            continue;
        }
        _mm512_storeu_pd (out + i, exp2OfEight<close> (x, powersOfTwo));
    }
    fourLanes (in + i, out + i, n - i);
}

template <bool close>
void decibelsToGainAvx512 (const double* in, double* out, int n)
{
    scaledExp2Avx512<close> (in, out, n, FastMath::octavesPerDecibel, decibelsToGainAvx2<close>);
}

void exp2Avx512 (const double* in, double* out, int n)
{
    scaledExp2Avx512<false> (in, out, n, 1.0, exp2Avx2);
}
  #if defined(__clang__)
    #pragma clang fp contract(on)
    #pragma clang attribute pop
  #else
    #pragma GCC pop_options
  #endif

bool detectVectorUnit()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

bool detectFusedMultiplyAdd()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}

// libgcc reports AVX-512F only when the operating system saves the mask and
// the whole zmm registers (XCR0), as it reports AVX2 only with the ymm ones.
bool detectAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") != 0;
}
#else
bool detectVectorUnit()
{
    return false;
}

bool detectFusedMultiplyAdd()
{
    return false;
}

bool detectAvx512()
{
    return false;
}
#endif

const bool hasVectorUnit = detectVectorUnit();
const bool hasFusedMultiplyAdd = detectFusedMultiplyAdd();
const bool hasAvx512 = detectAvx512();
} // namespace

namespace BlockMath
{
bool usesVectorUnit()
{
    return hasVectorUnit;
}

bool usesFusedMultiplyAdd()
{
    return hasFusedMultiplyAdd;
}

bool usesAvx512()
{
    return hasAvx512;
}

void gainToDecibelsFlooredScalar (const double* in, double* out, int n, double floorDb)
{
    for (int i = 0; i < n; ++i)
        out[i] = flooredDecibels (in[i], floorDb);
}

void decibelsToGainScalar (const double* in, double* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = FastMath::decibelsToGain (in[i]);
}

void exp2Scalar (const double* in, double* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = FastMath::exp2 (in[i]);
}

void squareRootsScalar (const double* in, double* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::sqrt (in[i]);
}

void squareRoots (const double* in, double* out, int n)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasVectorUnit)
        return squareRootsAvx2 (in, out, n);
#endif
    squareRootsScalar (in, out, n);
}

void exp2 (const double* in, double* out, int n)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasAvx512)
        return exp2Avx512 (in, out, n);
    if (hasVectorUnit)
        return exp2Avx2 (in, out, n);
#endif
    exp2Scalar (in, out, n);
}

void gainToDecibelsFloored (const double* in, double* out, int n, double floorDb)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasAvx512)
        return gainToDecibelsFlooredAvx512<false> (in, out, n, floorDb);
    if (hasVectorUnit)
        return gainToDecibelsFlooredAvx2<false> (in, out, n, floorDb);
#endif
    gainToDecibelsFlooredScalar (in, out, n, floorDb);
}

void decibelsToGain (const double* in, double* out, int n)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasAvx512)
        return decibelsToGainAvx512<false> (in, out, n);
    if (hasVectorUnit)
        return decibelsToGainAvx2<false> (in, out, n);
#endif
    decibelsToGainScalar (in, out, n);
}

void gainToDecibelsFlooredClose (const double* in, double* out, int n, double floorDb)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasAvx512)
        return gainToDecibelsFlooredAvx512<true> (in, out, n, floorDb);
#endif
    gainToDecibelsFlooredCloseFourLanes (in, out, n, floorDb);
}

void decibelsToGainClose (const double* in, double* out, int n)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasAvx512)
        return decibelsToGainAvx512<true> (in, out, n);
#endif
    decibelsToGainCloseFourLanes (in, out, n);
}

void gainToDecibelsFlooredCloseFourLanes (const double* in, double* out, int n, double floorDb)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasVectorUnit)
        return gainToDecibelsFlooredAvx2<true> (in, out, n, floorDb);
#endif
    gainToDecibelsFlooredScalar (in, out, n, floorDb);
}

void decibelsToGainCloseFourLanes (const double* in, double* out, int n)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasVectorUnit)
        return decibelsToGainAvx2<true> (in, out, n);
#endif
    decibelsToGainScalar (in, out, n);
}

void gainToDecibelsFlooredSingle (const double* in, double* out, int n, double floorDb)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasFusedMultiplyAdd)
        return gainToDecibelsFlooredSingleAvx2 (in, out, n, floorDb);
#endif
    gainToDecibelsFlooredScalar (in, out, n, floorDb);
}

void decibelsToReciprocalGainSingle (const double* in, float* out, int n, double silentAtOrBelowDb, float silentValue)
{
#if BRISOLT_BLOCK_MATH_AVX2
    if (hasFusedMultiplyAdd)
        return decibelsToReciprocalGainSingleAvx2 (in, out, n, silentAtOrBelowDb, silentValue);
#endif
    decibelsToReciprocalGainScalar (in, out, n, silentAtOrBelowDb, silentValue);
}

void decibelsToReciprocalGainScalar (const double* in, float* out, int n, double silentAtOrBelowDb, float silentValue)
{
    for (int i = 0; i < n; ++i)
        out[i] = silencedReciprocalGainOf (in[i], silentAtOrBelowDb, silentValue);
}
} // namespace BlockMath
