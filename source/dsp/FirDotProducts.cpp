/*
 * Computes FIR outputs by adding the two inputs that share a tap before multiplying, which roughly
 * halves the multiplications. The half-band and four-phase calls ask bestPath for an instruction
 * set and pass it to their On forms, which choose between vector kernels and the scalar code here;
 * symmetricPairs makes its own, simpler choice. Four-phase filtering needs coefficients folded
 * beforehand by foldFourPhases. Apart from those coefficients no state is kept between calls, so
 * the caller supplies a signal long enough for the window of the last output.
 */
#include "FirDotProducts.h"

#include "dsp/BlockMath.h"
#include "dsp/VectorKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  // The vector functions carry their own target attributes, so the rest of the file needs no
  // special instruction set. Whether they may run is decided at run time.
  #define BRISOLT_FIR_AVX2 1
#endif

namespace
{
using FirDotProducts::FoldedFourPhases;

// Halves the range until single sums remain, so four lanes add as (s0 + s1) + (s2 + s3). The order
// matters, since float addition gives other roundings in another one.
template <int Lanes>
float pairwiseSum (const float* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return pairwiseSum<Lanes / 2> (sums) + pairwiseSum<Lanes / 2> (sums + Lanes / 2);
}

float symmetricPairSum (const float* fir, int half, const float* window)
{
    float out = 0.0f;
    // With half = 8 this pairs window[0] with [8], [1] with [7], [2] with [6] and [3] with [5],
    // using fir[0], [2], [4] and [6]. The middle sample, window[4], is left out, and the window
    // reaches half samples past its start.
    for (int k = 0; k < half; k += 2)
        out += (window[k / 2] + window[half - k / 2]) * fir[k];
    return out;
}

// One output of a palindromic filter, folded; Step is a fused or a plain multiply-add.
template <typename Step>
__attribute__ ((always_inline)) inline float foldedDotProduct (const float* taps, int length, const float* window, Step step)
{
    // Only the first half of the taps is read, plus the middle one for an odd length. For 11 taps,
    // pairs 0 to 3 go to sums 0 to 3, then pair 4 and the middle tap 5 go to sum 0. Inlining is
    // forced so that the loop is compiled for the caller's instruction set, together with its
    // step.
    const auto pairs = length / 2;
    float sums[4] {};
    int j = 0;
    for (; j + 4 <= pairs; j += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] = step (taps[j + k], window[j + k] + window[length - 1 - j - k], sums[k]);
    for (; j < pairs; ++j)
        sums[0] = step (taps[j], window[j] + window[length - 1 - j], sums[0]);
    if (length % 2 != 0)
        sums[0] = step (taps[pairs], window[pairs], sums[0]);
    return pairwiseSum<4> (sums);
}

float centreOutput (const float* window, float centreTap, int centreIndex)
{
    // The index is tested before the window is read, as a negative one means there is no centre
    // tap.
    return centreIndex >= 0 ? window[centreIndex] * centreTap : 0.0f;
}

void computeFoldedHalfBandScalar (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out)
{
    for (int i = 0; i < count; ++i)
    {
        out[2 * i] = foldedDotProduct (taps, length, signal + i, [] (float a, float b, float c) { return a * b + c; });
        out[2 * i + 1] = centreOutput (signal + i, centreTap, centreIndex);
    }
}

// One output's four phases with the vector kernel's sums in the same order,
// products and sums rounded apart.
void foldedFourPhasesScalar (const FoldedFourPhases& taps, const float* window, float* out)
{
    const auto n = taps.tapsPerPhase;
    const auto steps = taps.steps();
    // With n = 12 there are 6 steps in runs of 2, so the fourth run is empty and stays zero. The
    // min also cuts a run short when the steps do not divide evenly.
    const auto run = taps.runLength();
    float runs[4][4] {};
    for (int r = 0; r < 4; ++r)
        for (int q = r * run; q < std::min (steps, (r + 1) * run); ++q)
        {
            const auto* c = taps.coefficients.data() + 4 * q;
            const auto high = window[n - 1 - q];
            const auto low = window[q + 1];
            const auto pair = low + high;
            // Phase 0 pairs window[q] with the mirrored sample, while the other phases pair
            // window[q + 1] with it, because their first tap is zero.
            runs[r][0] += c[0] * (window[q] + high);
            runs[r][1] += c[1] * pair;
            runs[r][2] += c[2] * pair;
            runs[r][3] += c[3] * (low - high);
        }
    float folded[4];
    for (int s = 0; s < 4; ++s)
        folded[s] = (runs[0][s] + runs[1][s]) + (runs[2][s] + runs[3][s]);
    out[0] = folded[0];
    // The sum and difference undo the folding. Taps 3 and 1 on inputs 2 and 5 give 2 x 7 = 14 and
    // 1 x (2 - 5) = -3: phase 1 is 11 = 3 x 2 + 1 x 5, and phase 3, with the taps swapped, is 17.
    out[1] = folded[2] + folded[3];
    out[2] = folded[1];
    out[3] = folded[2] - folded[3];
}

#if BRISOLT_FIR_AVX2
// Four groups of eight outputs, so that four running sums keep the adders busy.
__attribute__ ((target ("avx2"))) void symmetricPairsAvx2 (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
    constexpr int groups = 4;
    int i = 0;
    for (; i + 8 <= count;)
    {
        // For 45 outputs the first pass takes four groups (32), the second one group (8), and the
        // scalar loop the last 5. The loop condition guarantees at least one group, so i always
        // advances.
        const auto active = std::min (groups, (count - i) / 8);
        __m256 sums[(size_t) groups] { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
        const auto* window = signal + i;
        // A full pass has a fixed group count, which lets the inner loop be unrolled; the other
        // branch does the same sums for fewer groups.
        if (active == groups)
        {
            for (int k = 0; k < half; k += 2)
            {
                const auto tap = _mm256_broadcast_ss (fir + k);
#pragma GCC unroll 4
                // Multiply and add stay separate, in the order symmetricPairSum uses, so an output
                // has the same bits whether it falls in a group or in the tail.
                for (int g = 0; g < groups; ++g)
                    sums[g] = _mm256_add_ps (sums[g], _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (window + 8 * g + k / 2),
                                                                                    _mm256_loadu_ps (window + 8 * g + half - k / 2)),
                                                                      tap));
            }
        }
        else
        {
            for (int k = 0; k < half; k += 2)
            {
                const auto tap = _mm256_broadcast_ss (fir + k);
                for (int g = 0; g < active; ++g)
                    sums[g] = _mm256_add_ps (sums[g], _mm256_mul_ps (_mm256_add_ps (_mm256_loadu_ps (window + 8 * g + k / 2),
                                                                                    _mm256_loadu_ps (window + 8 * g + half - k / 2)),
                                                                      tap));
            }
        }
        alignas (32) float results[(size_t) (8 * groups)];
        for (int g = 0; g < active; ++g)
            _mm256_store_ps (results + 8 * g, sums[g]);
        // Outputs may lie stride apart, so the lanes are stored side by side first and then spread
        // out one at a time.
        for (int k = 0; k < 8 * active; ++k)
            out[(i + k) * stride] = results[k];
        i += 8 * active;
    }
    for (; i < count; ++i)
        out[i * stride] = symmetricPairSum (fir, half, signal + i);
}

__attribute__ ((target ("avx2,fma"))) float fusedStep (float a, float b, float c)
{
    // Rounds once, after the addition, where a * b + c in separate steps rounds twice.
    return __builtin_fmaf (a, b, c);
}

// The outputs past the vector groups, with the same fused steps one at a time.
__attribute__ ((target ("avx2,fma"))) void computeFoldedHalfBandFused (const float* taps, int length, float centreTap, int centreIndex,
                                                                       const float* signal, int count, float* out)
{
    for (int i = 0; i < count; ++i)
    {
        out[2 * i] = foldedDotProduct (taps, length, signal + i, fusedStep);
        out[2 * i + 1] = centreOutput (signal + i, centreTap, centreIndex);
    }
}
#endif
} // namespace

namespace FirDotProducts
{

void computeFoldedHalfBandOn (Path path, const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out)
{
    // The enumerators are in ascending order, so this comparison catches a path the processor
    // cannot run, in debug builds.
    jassert (path <= bestPath());
#if BRISOLT_FIR_AVX2
    if (path != Path::scalar)
    {
        // The widest groups first, then eight at a time, then one by one.
        auto done = path == Path::avx512 ? VectorKernels::SixteenLanes::computeFoldedHalfBandWholeGroups (taps, length, centreTap, centreIndex,
                                                                                                           signal, count, out)
                                         : 0;
        // done counts the inputs already used as window starts. Each start yields two outputs,
        // hence 2 * done on the output side. On the widest path 29 starts go as 16, 8 and 5.
        done += VectorKernels::EightLanes::computeFoldedHalfBandWholeGroups (taps, length, centreTap, centreIndex, signal + done, count - done,
                                                                              out + 2 * done);
        return computeFoldedHalfBandFused (taps, length, centreTap, centreIndex, signal + done, count - done, out + 2 * done);
    }
#endif
    computeFoldedHalfBandScalar (taps, length, centreTap, centreIndex, signal, count, out);
}

void computeFoldedHalfBand (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out)
{
    computeFoldedHalfBandOn (bestPath(), taps, length, centreTap, centreIndex, signal, count, out);
}

// Asked at each call, not kept in a static: block math's checks are statics of
// their own, maybe not set yet while this file's are.
Path bestPath()
{
    // Both vector paths rest on fused multiply-adds, so a processor without them gets the scalar
    // path.
    if (! BlockMath::usesFusedMultiplyAdd())
        return Path::scalar;
    return BlockMath::usesAvx512() ? Path::avx512 : Path::avx2;
}

FoldedFourPhases foldFourPhases (const double* filter, int tapsPerPhase)
{
    const auto n = tapsPerPhase;
    // With a single tap per phase, window[q + 1] would already lie outside the window.
    jassert (n >= 2);
    const auto length = 4 * (n - 1) + 1;
    // Taps run backwards within a phase. For n = 3 the filter has 9 taps, and phase 1 is 0 (index
    // 9 is past the end), filter[5], filter[1]; phase 3 is 0, filter[7], filter[3], which by
    // symmetry is phase 1 reversed over its last two places.
    const auto tap = [&] (int phase, int j) { return 4 * (n - 1 - j) + phase < length ? filter[4 * (n - 1 - j) + phase] : 0.0; };
    // Half the sum (sign 1) or the difference (sign -1) of one phase's taps on
    // inputs a and b: a symmetric phase's tap itself, and half of it on a pair
    // of one input, which comes in twice.
    const auto folded = [&] (int phase, int a, int b, double sign) {
        return a < b ? 0.5 * (tap (phase, a) + sign * tap (phase, b)) : a == b && sign > 0.0 ? 0.5 * tap (phase, a) : 0.0;
    };

    FoldedFourPhases taps;
    taps.tapsPerPhase = n;
    const auto steps = (n + 1) / 2;
    taps.coefficients.resize ((size_t) (4 * steps));
    // For n = 3, step 0 pairs inputs 0 and 2 for phase 0, and 1 and 2 for the rest. Step 1 has
    // phase 0's middle input paired with itself, and zeros for the others, whose pair (2, 1) has
    // already been counted.
    for (int q = 0; q < steps; ++q)
    {
        auto* c = taps.coefficients.data() + 4 * q;
        c[0] = (float) folded (0, q, n - 1 - q, 1.0);
        c[1] = (float) folded (2, q + 1, n - 1 - q, 1.0);
        c[2] = (float) folded (1, q + 1, n - 1 - q, 1.0);
        c[3] = (float) folded (1, q + 1, n - 1 - q, -1.0);
    }
    return taps;
}

void computeFoldedFourPhasesOn (Path path, const FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    jassert (path <= bestPath());
#if BRISOLT_FIR_AVX2
    // These kernels are given the whole count, so no tail is left to handle here.
    if (path == Path::avx512)
        return VectorKernels::SixteenLanes::computeFoldedFourPhases (taps, signal, count, out);
    if (path == Path::avx2)
        return VectorKernels::EightLanes::computeFoldedFourPhases (taps, signal, count, out);
#endif
    // Each window start gives four neighbouring outputs, one per phase.
    for (int i = 0; i < count; ++i)
        foldedFourPhasesScalar (taps, signal + i, out + 4 * i);
}

void computeFoldedFourPhases (const FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    computeFoldedFourPhasesOn (bestPath(), taps, signal, count, out);
}

void symmetricPairsScalar (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
    for (int i = 0; i < count; ++i)
        out[i * stride] = symmetricPairSum (fir, half, signal + i);
}

void symmetricPairs (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
#if BRISOLT_FIR_AVX2
    // The test differs from bestPath because this kernel does not fuse its multiply-adds.
    if (BlockMath::usesVectorUnit())
        return symmetricPairsAvx2 (fir, half, signal, count, out, stride);
#endif
    symmetricPairsScalar (fir, half, signal, count, out, stride);
}

} // namespace FirDotProducts
