/*
 * Turns pieces of level data into gain reductions and then into divisors, one arithmetic step per
 * function, with helpers that pack loud groups of four to the front, spread results back and find
 * groups at rest. Each step has a scalar loop and, on x86, an AVX2 twin; the public functions at
 * the end pick one at run time. Nothing is remembered between calls: the caller carries results
 * from step to step. Scattering needs the flags and count that gathering produced. The twins must
 * agree bit for bit, so arithmetic and its order change in both or in neither.
 */
#include "GainLawLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/BlockMath.h"

#include <juce_core/juce_core.h>

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  // The target attributes compile single functions for AVX2 whatever the build's flags, so those
  // functions may run only after the run-time check in the public functions.
  #define BRISOLT_GAIN_LAW_AVX2 1
#endif

namespace
{
// The parabola meets both straight parts at the knee's edges: with kneeDb 6, o = -3 gives 0, o = 0
// gives 9 / 12 = 0.75 and o = 3 gives 36 / 12 = 3. A kneeDb of 0 never reaches the division, and a
// NaN fails the comparisons and comes out as 0.
double kneed (double o, const GainLawLanes::Law& law)
{
    const auto kneeHalf = law.kneeDb / 2.0;
    return (law.kneeDb > 0.0 && o > -kneeHalf && o < kneeHalf) ? (o + kneeHalf) * (o + kneeHalf) / (2.0 * law.kneeDb) : std::max (0.0, o);
}

double reductionOf (double o, const GainLawLanes::Law& law)
{
    return law.share * kneed (o, law);
}

#if BRISOLT_GAIN_LAW_AVX2
// The instruction's (a > b) ? a : b is std::max (b, a) for every input, NaN included.
__attribute__ ((target ("avx2"))) inline __m256d maxOf (__m256d a, __m256d b)
{
    return _mm256_max_pd (a, b);
}

// Clearing the sign bit is what std::abs does, and widening a float to double is exact, so no
// rounding can differ. The scalar form takes the 0 to 3 values left after the last whole vector.
__attribute__ ((target ("avx2"))) void magnitudesAvx2 (const float* x, double* out, int n)
{
    const auto sign = _mm256_set1_pd (-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd (out + i, _mm256_andnot_pd (sign, _mm256_cvtps_pd (_mm_loadu_ps (x + i))));
    GainLawLanes::magnitudesScalar (x + i, out + i, n - i);
}

// The knee's constants, spread over four lanes once per call: kneeDb 6 gives 3, -3 and 12. When on
// is false, twice may be 0 and must not be used as a divisor.
struct KneeLanes
{
    __m256d half, minusHalf, twice;
    bool on;
};

__attribute__ ((target ("avx2"))) KneeLanes kneeLanesOf (const GainLawLanes::Law& law)
{
    return { _mm256_set1_pd (law.kneeDb / 2.0), _mm256_set1_pd (-(law.kneeDb / 2.0)), _mm256_set1_pd (2.0 * law.kneeDb), law.kneeDb > 0.0 };
}

// Both results are computed for all four lanes and the mask picks per lane, in place of the scalar
// form's condition.
__attribute__ ((target ("avx2"))) inline __m256d kneed (__m256d o, const KneeLanes& knee)
{
    // The operand order matters: a NaN in o yields the second operand, 0, as std::max (0.0, o)
    // does.
    auto y = maxOf (o, _mm256_setzero_pd());
    if (knee.on)
    {
        const auto inside = _mm256_and_pd (_mm256_cmp_pd (o, knee.minusHalf, _CMP_GT_OQ), _mm256_cmp_pd (o, knee.half, _CMP_LT_OQ));
        const auto shifted = _mm256_add_pd (o, knee.half);
        y = _mm256_blendv_pd (y, _mm256_div_pd (_mm256_mul_pd (shifted, shifted), knee.twice), inside);
    }
    return y;
}

__attribute__ ((target ("avx2"))) void boostedReductionsAvx2 (const double* over, const double* boost, const GainLawLanes::Law& law, double ratio,
                                                              double amount, double* reduction, double* limited, int n)
{
    const auto knee = kneeLanesOf (law);
    const auto fixedShare = _mm256_set1_pd (law.share);
    const auto floor = _mm256_set1_pd (-law.rangeDb);
    const auto lowest = _mm256_set1_pd (ratio);
    // A ratio above 1000 would otherwise put the upper limit under the lower one.
    const auto highest = _mm256_set1_pd (std::max (ratio, 1000.0));
    const auto span = _mm256_set1_pd ((1000.0 - ratio) * amount);
    const auto one = _mm256_set1_pd (1.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto o = _mm256_loadu_pd (over + i);
        const auto raised = _mm256_add_pd (_mm256_mul_pd (span, _mm256_sub_pd (one, _mm256_loadu_pd (boost + i))), lowest);
        // jlimit: below the lowest the lowest, else above the highest the highest.
        auto r = _mm256_blendv_pd (raised, highest, _mm256_cmp_pd (highest, raised, _CMP_LT_OQ));
        // The lower limit is blended last so that it wins, as in jlimit, which tests it first. A
        // NaN fails both comparisons and passes through.
        r = _mm256_blendv_pd (r, lowest, _mm256_cmp_pd (raised, lowest, _CMP_LT_OQ));
        const auto boosted = _mm256_sub_pd (one, _mm256_div_pd (one, r));
        // Only levels above the threshold take the boosted share; the part of the knee at or below
        // it keeps law.share.
        const auto share = _mm256_blendv_pd (fixedShare, boosted, _mm256_cmp_pd (o, _mm256_setzero_pd(), _CMP_GT_OQ));
        const auto value = _mm256_mul_pd (share, kneed (o, knee));
        _mm256_storeu_pd (reduction + i, value);
        _mm256_storeu_pd (limited + i, maxOf (value, floor));
    }
    GainLawLanes::boostedReductionsScalar (over + i, boost + i, law, ratio, amount, reduction + i, limited + i, n - i);
}

__attribute__ ((target ("avx2"))) void reductionsAvx2 (const double* levelDb, const GainLawLanes::Law& law, double* over, double* reduction,
                                                       double* limited, int n)
{
    const auto threshold = _mm256_set1_pd (law.thresholdDb);
    const auto knee = kneeLanesOf (law);
    const auto share = _mm256_set1_pd (law.share);
    const auto floor = _mm256_set1_pd (-law.rangeDb);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // Read in full before over is written, which lets over and levelDb be the same array.
        const auto o = _mm256_sub_pd (_mm256_loadu_pd (levelDb + i), threshold);
        const auto r = _mm256_mul_pd (share, kneed (o, knee));
        _mm256_storeu_pd (over + i, o);
        _mm256_storeu_pd (reduction + i, r);
        _mm256_storeu_pd (limited + i, maxOf (r, floor));
    }
    GainLawLanes::reductionsScalar (levelDb + i, law, over + i, reduction + i, limited + i, n - i);
}

__attribute__ ((target ("avx2"))) void silenceDeepReductionsAvx2 (const double* reduction, double* gain, int n)
{
    const auto deep = _mm256_set1_pd (-100.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // The mask is all ones where the reduction is at most -100, and andnot turns those gains
        // into +0. A NaN reduction fails the comparison and leaves its gain as it is.
        const auto silent = _mm256_cmp_pd (_mm256_loadu_pd (reduction + i), deep, _CMP_LE_OQ);
        _mm256_storeu_pd (gain + i, _mm256_andnot_pd (silent, _mm256_loadu_pd (gain + i)));
    }
    GainLawLanes::silenceDeepReductionsScalar (reduction + i, gain + i, n - i);
}

__attribute__ ((target ("avx2"))) void negatedReductionsAvx2 (const double* envelope, const double* linearDb, double mix, double makeupDb,
                                                              double* negated, int n)
{
    const auto dbShare = _mm256_set1_pd (1.0 - mix);
    const auto linearShare = _mm256_set1_pd (mix);
    const auto makeup = _mm256_set1_pd (makeupDb);
    const auto sign = _mm256_set1_pd (-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // Multiplication and addition stay separate: a fused multiply-add rounds once instead of
        // twice and could change the last bit.
        const auto sum = _mm256_add_pd (_mm256_mul_pd (_mm256_loadu_pd (envelope + i), dbShare),
                                        _mm256_mul_pd (linearShare, _mm256_loadu_pd (linearDb + i)));
        // Flipping the sign bit is a true negation. Subtracting from 0 would turn a sum of +0 into
        // +0 rather than -0.
        _mm256_storeu_pd (negated + i, _mm256_xor_pd (_mm256_sub_pd (sum, makeup), sign));
    }
    GainLawLanes::negatedReductionsScalar (envelope + i, linearDb + i, mix, makeupDb, negated + i, n - i);
}

__attribute__ ((target ("avx2"))) void divisorsOfGainsAvx2 (const double* negated, const double* gain, float* divisors, int n)
{
    const auto sign = _mm256_set1_pd (-0.0);
    const auto deep = _mm256_set1_pd (100.0);
    const auto smallest = _mm256_set1_pd (1.0e-10);
    const auto one = _mm256_set1_pd (1.0);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto silent = _mm256_cmp_pd (_mm256_xor_pd (_mm256_loadu_pd (negated + i), sign), deep, _CMP_GE_OQ);
        const auto g = _mm256_andnot_pd (silent, _mm256_loadu_pd (gain + i));
        // The lower bound keeps the division finite: a gain of 0, a negative one or a NaN all give
        // 1 / 1e-10 = 1e10, which a float can hold.
        _mm_storeu_ps (divisors + i, _mm256_cvtpd_ps (_mm256_div_pd (one, maxOf (g, smallest))));
    }
    GainLawLanes::divisorsOfGainsScalar (negated + i, gain + i, divisors + i, n - i);
}

// The lanes are written in whole vectors: the envelope loops read them right after,
// and read back from narrower stores they ran at half speed.
__attribute__ ((target ("avx2"))) int gatherLoudGroupsAvx2 (double* values, int n, double quietAtMost, bool* loud)
{
    const auto highest = _mm256_set1_pd (quietAtMost);
    const auto groups = n / 4;
    auto front = 0;
    // Most pieces are quiet throughout, which comparisons alone find: nothing moves then
    // but the last n % 4 values (a NaN is loud, as below).
    auto anyLoud = _mm256_setzero_pd();
    // This predicate is also true for unordered operands, so one NaN is enough to send the piece
    // to the moving loop.
    for (int g = 0; g < groups; ++g)
        anyLoud = _mm256_or_pd (anyLoud, _mm256_cmp_pd (_mm256_loadu_pd (values + 4 * g), highest, _CMP_NLE_UQ));
    if (_mm256_testz_pd (anyLoud, anyLoud) != 0)
    {
        std::fill (loud, loud + groups, false);
        for (int i = 4 * groups; i < n; ++i)
            values[front++] = values[i];
        return front;
    }
    // With n = 10 and only group 1 loud, group 0 is stored at 0 and front stays there, group 1
    // replaces it and front becomes 4, the last two values go to 4 and 5, and 6 is returned.
    for (int g = 0; g < groups; ++g)
    {
        const auto v = _mm256_loadu_pd (values + 4 * g);
        const bool isLoud = _mm256_movemask_pd (_mm256_cmp_pd (v, highest, _CMP_LE_OQ)) != 0xf;
        loud[g] = isLoud;
        // Stored whether loud or not, which saves a branch: front is at most 4 * g, so no later
        // group is touched, and a quiet group is either overwritten or left past the front.
        _mm256_storeu_pd (values + front, v);
        front += isLoud ? 4 : 0;
    }
    for (int i = 4 * groups; i < n; ++i)
        values[front++] = values[i];
    return front;
}

// The lanes side by side in one pass over the groups, sharing its places and masks.
template <int lanesAtOnce>
__attribute__ ((target ("avx2"), always_inline)) inline void scatterLanesAvx2 (double* const* lanes, const double* quietValues, int n,
                                                                              const bool* loud, int front)
{
    const auto groups = n / 4;
    const auto remainder = n - 4 * groups;
    __m256d quiet[lanesAtOnce];
    for (int k = 0; k < lanesAtOnce; ++k)
    {
        quiet[k] = _mm256_set1_pd (quietValues[k]);
        // The remainder moves first, from its last value down, because the groups' stores below
        // may cover the front where it lies. With n = 10 and front = 6, places 5 and 4 go to 9 and
        // 8.
        for (int i = remainder - 1; i >= 0; --i)
            lanes[k][4 * groups + i] = lanes[k][front - remainder + i];
    }
    // No loud group: every group takes its lane's quiet value.
    if (front == remainder)
    {
        for (int k = 0; k < lanesAtOnce; ++k)
            for (int g = 0; g < groups; ++g)
                _mm256_storeu_pd (lanes[k] + 4 * g, quiet[k]);
        return;
    }
    // Without a branch: a quiet group reads the place of the next loud one down, always in the lane, and blends it away.
    auto from = front - remainder;
    for (int g = groups - 1; g >= 0; --g)
    {
        // Stepping down before the load puts from on this loud group's packed place, four times
        // the number of loud groups before it. That is never above 4 * g, so a store cannot hit a
        // packed group still to be read.
        from -= loud[g] ? 4 : 0;
        const auto keep = _mm256_castsi256_pd (_mm256_set1_epi64x (-(long long) loud[g]));
        for (int k = 0; k < lanesAtOnce; ++k)
            _mm256_storeu_pd (lanes[k] + 4 * g, _mm256_blendv_pd (quiet[k], _mm256_loadu_pd (lanes[k] + from), keep));
    }
}

__attribute__ ((target ("avx2"))) void scatterLoudGroupsAvx2 (double* const* lanes, const double* quietValues, int count, int n, const bool* loud,
                                                             int front)
{
    if (count == 3)
        return scatterLanesAvx2<3> (lanes, quietValues, n, loud, front);
    for (int k = 0; k < count; ++k)
        scatterLanesAvx2<1> (lanes + k, quietValues + k, n, loud, front);
}

// The bits of eight values that differ from rest's, in one vector.
__attribute__ ((target ("avx2"), always_inline)) inline __m256i differenceOfEight (const double* v, __m256i rest)
{
    const auto low = _mm256_xor_si256 (_mm256_loadu_si256 ((const __m256i*) v), rest);
    return _mm256_or_si256 (low, _mm256_xor_si256 (_mm256_loadu_si256 ((const __m256i*) (v + 4)), rest));
}

// The bits compared as integers, so -0 differs from +0 and a NaN can match itself.
__attribute__ ((target ("avx2"))) void markRestGroupsAvx2 (const double* a, double restA, const double* b, double restB, int n, bool* atRest)
{
    const auto restOfA = _mm256_castpd_si256 (_mm256_set1_pd (restA));
    const auto restOfB = _mm256_castpd_si256 (_mm256_set1_pd (restB));
    // Only whole groups of eight are judged: atRest needs n / 8 entries, and the last n % 8 values
    // get no flag.
    for (int g = 0; g < n / 8; ++g)
    {
        auto differs = differenceOfEight (a + 8 * g, restOfA);
        if (b != nullptr)
            differs = _mm256_or_si256 (differs, differenceOfEight (b + 8 * g, restOfB));
        atRest[g] = _mm256_testz_si256 (differs, differs) != 0;
    }
}
#endif
} // namespace

namespace GainLawLanes
{
void magnitudesScalar (const float* x, double* out, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::abs ((double) x[i]);
}

void reductionsScalar (const double* levelDb, const Law& law, double* over, double* reduction, double* limited, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto o = levelDb[i] - law.thresholdDb;
        over[i] = o;
        reduction[i] = reductionOf (o, law);
        // A bound from below only: with rangeDb 20 a reduction of -30 becomes -20, while 7.5 stays
        // 7.5.
        limited[i] = std::max (-law.rangeDb, reduction[i]);
    }
}

void boostedReductionsScalar (const double* over, const double* boost, const Law& law, double ratio, double amount, double* reduction,
                              double* limited, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const auto o = over[i];
        auto share = law.share;
        if (o > 0.0)
        {
            // With ratio 4, amount 0.5 and boost 0.9 this is 996 x 0.5 x 0.1 + 4 = 53.8, and the
            // share below becomes 1 - 1 / 53.8, about 0.981, where a ratio of 4 alone gives 0.75.
            const auto r = juce::jlimit (ratio, std::max (ratio, 1000.0), (1000.0 - ratio) * amount * (1.0 - boost[i]) + ratio);
            share = 1.0 - 1.0 / r;
        }
        reduction[i] = share * kneed (o, law);
        limited[i] = std::max (-law.rangeDb, reduction[i]);
    }
}

void silenceDeepReductionsScalar (const double* reduction, double* gain, int n)
{
    for (int i = 0; i < n; ++i)
        if (reduction[i] <= -100.0)
            gain[i] = 0.0;
}

void negatedReductionsScalar (const double* envelope, const double* linearDb, double mix, double makeupDb, double* negated, int n)
{
    for (int i = 0; i < n; ++i)
        negated[i] = -(envelope[i] * (1.0 - mix) + mix * linearDb[i] - makeupDb);
}

void divisorsOfGainsScalar (const double* negated, const double* gain, float* divisors, int n)
{
    for (int i = 0; i < n; ++i)
        divisors[i] = (float) (1.0 / std::max (1.0e-10, -negated[i] >= 100.0 ? 0.0 : gain[i]));
}

int gatherLoudGroupsScalar (double* values, int n, double quietAtMost, bool* loud)
{
    const auto groups = n / 4;
    auto front = 0;
    for (int g = 0; g < groups; ++g)
    {
        const auto* v = values + 4 * g;
        // The single & evaluates all four comparisons without branching. Negating "all at most"
        // instead of asking for "one above" makes a NaN loud.
        const bool isLoud = ! ((v[0] <= quietAtMost) & (v[1] <= quietAtMost) & (v[2] <= quietAtMost) & (v[3] <= quietAtMost));
        loud[g] = isLoud;
        // The front is a multiple of four at or before the group: the same place or no overlap.
        for (int j = 0; j < 4; ++j)
            values[front + j] = v[j];
        front += isLoud ? 4 : 0;
    }
    for (int i = 4 * groups; i < n; ++i)
        values[front++] = values[i];
    return front;
}

void scatterLoudGroupsScalar (double* const* lanes, const double* quietValues, int count, int n, const bool* loud, int front)
{
    const auto groups = n / 4;
    const auto remainder = n - 4 * groups;
    for (int k = 0; k < count; ++k)
    {
        auto* lane = lanes[k];
        // Back to front: every value moves up by a multiple of four, so nothing unread is overwritten.
        for (int i = remainder - 1; i >= 0; --i)
            lane[4 * groups + i] = lane[front - remainder + i];
        // The end of the packed groups, which the remainder follows. It is back at 0 after the
        // lowest loud group, provided loud and front come from the same gathering call.
        auto from = front - remainder;
        for (int g = groups - 1; g >= 0; --g)
        {
            auto* to = lane + 4 * g;
            if (loud[g])
            {
                from -= 4;
                for (int j = 0; j < 4; ++j)
                    to[j] = lane[from + j];
            }
            else
            {
                for (int j = 0; j < 4; ++j)
                    to[j] = quietValues[k];
            }
        }
    }
}

void markRestGroupsScalar (const double* a, double restA, const double* b, double restB, int n, bool* atRest)
{
    const auto bitsOf = [] (double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };
    const auto bitsA = bitsOf (restA), bitsB = bitsOf (restB);
    for (int g = 0; g < n / 8; ++g)
    {
        auto differs = std::uint64_t { 0 };
        for (int j = 8 * g; j < 8 * g + 8; ++j)
            differs |= (bitsOf (a[j]) ^ bitsA) | (b != nullptr ? bitsOf (b[j]) ^ bitsB : 0);
        atRest[g] = differs == 0;
    }
}

#if BRISOLT_GAIN_LAW_AVX2
  // The expansion ends in a bare call and returns early on the vector path, so it has to be the
  // last statement of a function returning void; the caller supplies the final semicolon.
  #define BRISOLT_GAIN_LAW_DISPATCH(name, ...) \
      if (BlockMath::usesVectorUnit())       \
          return name##Avx2 (__VA_ARGS__);   \
      name##Scalar (__VA_ARGS__)
#else
  #define BRISOLT_GAIN_LAW_DISPATCH(name, ...) name##Scalar (__VA_ARGS__)
#endif

void magnitudes (const float* x, double* out, int n)
{
    BRISOLT_GAIN_LAW_DISPATCH (magnitudes, x, out, n);
}

void reductions (const double* levelDb, const Law& law, double* over, double* reduction, double* limited, int n)
{
    BRISOLT_GAIN_LAW_DISPATCH (reductions, levelDb, law, over, reduction, limited, n);
}

void boostedReductions (const double* over, const double* boost, const Law& law, double ratio, double amount, double* reduction,
                        double* limited, int n)
{
    BRISOLT_GAIN_LAW_DISPATCH (boostedReductions, over, boost, law, ratio, amount, reduction, limited, n);
}

void silenceDeepReductions (const double* reduction, double* gain, int n)
{
    BRISOLT_GAIN_LAW_DISPATCH (silenceDeepReductions, reduction, gain, n);
}

void negatedReductions (const double* envelope, const double* linearDb, double mix, double makeupDb, double* negated, int n)
{
    BRISOLT_GAIN_LAW_DISPATCH (negatedReductions, envelope, linearDb, mix, makeupDb, negated, n);
}

void divisorsOfGains (const double* negated, const double* gain, float* divisors, int n)
{
    BRISOLT_GAIN_LAW_DISPATCH (divisorsOfGains, negated, gain, divisors, n);
}

int gatherLoudGroups (double* values, int n, double quietAtMost, bool* loud)
{
#if BRISOLT_GAIN_LAW_AVX2
    // Written out because the macro's scalar branch drops its result, and here the count of values
    // at the front must reach the caller.
    if (BlockMath::usesVectorUnit())
        return gatherLoudGroupsAvx2 (values, n, quietAtMost, loud);
#endif
    return gatherLoudGroupsScalar (values, n, quietAtMost, loud);
}

void scatterLoudGroups (double* const* lanes, const double* quietValues, int count, int n, const bool* loud, int front)
{
    BRISOLT_GAIN_LAW_DISPATCH (scatterLoudGroups, lanes, quietValues, count, n, loud, front);
}

void markRestGroups (const double* a, double restA, const double* b, double restB, int n, bool* atRest)
{
    BRISOLT_GAIN_LAW_DISPATCH (markRestGroups, a, restA, b, restB, n, atRest);
}
} // namespace GainLawLanes
