/*
 * Slides a window along a signal and writes FIR outputs for each position: two per position for
 * half-band upsampling, four for the four-phase form, and one, a stride apart, for the symmetric
 * pairs. Mirrored inputs are added first so that one coefficient serves both. The public functions
 * at the end choose a kernel by what the processor offers; each vector kernel works through wide
 * groups, then narrower ones, then the leftovers, advancing the signal and output pointers
 * together. The four-phase kernels need the coefficient table that foldFourPhases lays out, four
 * floats per step. The order of additions is shared between the fused kernels, so changing it in
 * one means changing it in the others.
 */
#include "FirDotProducts.h"

#include "dsp/BlockMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  // Left undefined on other processors, this reads as 0 in the #if tests below, and the scalar
  // code is all that remains. The kernels carry their own target attributes, so a run-time check
  // has to come before any call to them.
  #define BRISOLT_FIR_AVX2 1
#endif

namespace
{
using FirDotProducts::FoldedFourPhases;

// Halves the range until single values remain, so four sums are added as (s0 + s1) + (s2 + s3).
// Lanes has to be a power of two: 3 would split into 1 and 1 and drop the last sum. The vector
// versions use the same tree, which keeps single outputs equal to their lanes.
template <int Lanes>
float pairwiseSum (const float* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return pairwiseSum<Lanes / 2> (sums) + pairwiseSum<Lanes / 2> (sums + Lanes / 2);
}

// Only the even entries of fir are read, and k / 2 counts the pairs. With half = 6 the sum is (w0
// + w6) f0 + (w1 + w5) f2 + (w2 + w4) f4; the middle input w3 takes no part. The window therefore
// spans half + 1 inputs.
float symmetricPairSum (const float* fir, int half, const float* window)
{
    float out = 0.0f;
    for (int k = 0; k < half; k += 2)
        out += (window[k / 2] + window[half - k / 2]) * fir[k];
    return out;
}

// One output of a palindromic filter, folded; Step is a fused or a plain multiply-add.
template <typename Step>
__attribute__ ((always_inline)) inline float foldedDotProduct (const float* taps, int length, const float* window, Step step)
{
    // Rounds down, so an odd length leaves its middle tap for the end. With length 11 there are 5
    // pairs: pairs 0 to 3 go to sums 0 to 3, pair 4 to sum 0, and then tap 5 on window[5] to sum 0
    // as well.
    const auto pairs = length / 2;
    float sums[4] {};
    int j = 0;
    for (; j + 4 <= pairs; j += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] = step (taps[j + k], window[j + k] + window[length - 1 - j - k], sums[k]);
    // Leftover pairs all chain onto sum 0, in rising order, exactly as in the vector groups;
    // spreading them over the sums would round differently.
    for (; j < pairs; ++j)
        sums[0] = step (taps[j], window[j] + window[length - 1 - j], sums[0]);
    // The middle input is its own mirror image, so it is taken once and not added to itself.
    if (length % 2 != 0)
        sums[0] = step (taps[pairs], window[pairs], sums[0]);
    return pairwiseSum<4> (sums);
}

// A negative index stands for a stage without a centre tap: its odd outputs are zero and the
// window is not read for them.
float centreOutput (const float* window, float centreTap, int centreIndex)
{
    return centreIndex >= 0 ? window[centreIndex] * centreTap : 0.0f;
}

void computeFoldedHalfBandScalar (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out)
{
    // Output i sees signal[i] to signal[i + length - 1], so the signal must hold count + length -
    // 1 samples, and out must have room for 2 x count.
    for (int i = 0; i < count; ++i)
    {
        out[2 * i] = foldedDotProduct (taps, length, signal + i, [] (float a, float b, float c) { return a * b + c; });
        out[2 * i + 1] = centreOutput (signal + i, centreTap, centreIndex);
    }
}

// The folded steps in four runs: few enough roundings on the way for a tight
// bound, and no cost, as every run is a chain from zero in registers.
int foldedRunLength (int steps)
{
    // Rounds up, so the last runs can be short or empty: 5 steps give runs of 2 covering steps
    // 0-1, 2-3 and 4, and a fourth that would begin at 6, past the end. Callers clip each run to
    // the step count.
    return (steps + 3) / 4;
}

// One output's four phases with the vector kernel's sums in the same order,
// products and sums rounded apart.
void foldedFourPhasesScalar (const FoldedFourPhases& taps, const float* window, float* out)
{
    const auto n = taps.tapsPerPhase;
    const auto steps = taps.steps();
    const auto run = foldedRunLength (steps);
    float runs[4][4] {};
    // An empty run leaves its row at zero, so the final additions need no special case.
    for (int r = 0; r < 4; ++r)
        for (int q = r * run; q < std::min (steps, (r + 1) * run); ++q)
        {
            const auto* c = taps.coefficients.data() + 4 * q;
            // Phase 0 pairs x[q] with x[n - 1 - q]. The other phases have no tap on x[0], which
            // moves their mirror pairs up by one, to x[q + 1] and x[n - 1 - q]. With n = 12, step
            // 0 joins x[0] with x[11] for phase 0 and x[1] with x[11] for the rest; x[n - 1 - q]
            // serves both.
            const auto high = window[n - 1 - q];
            const auto low = window[q + 1];
            const auto pair = low + high;
            runs[r][0] += c[0] * (window[q] + high);
            runs[r][1] += c[1] * pair;
            runs[r][2] += c[2] * pair;
            runs[r][3] += c[3] * (low - high);
        }
    float folded[4];
    for (int s = 0; s < 4; ++s)
        folded[s] = (runs[0][s] + runs[1][s]) + (runs[2][s] + runs[3][s]);
    out[0] = folded[0];
    // Phases 1 and 3 put the same two taps on a pair, swapped. With taps 3 and 1 on inputs 2 and
    // 5, the half sum gives 2 x 7 = 14 and the half difference 1 x (2 - 5) = -3: phase 1 is 14 - 3
    // = 11 = 3 x 2 + 1 x 5, and phase 3 is 14 + 3 = 17 = 1 x 2 + 3 x 5.
    out[1] = folded[2] + folded[3];
    // The second folded sum belongs to phase 2, hence the swap of places between the sums and the
    // outputs.
    out[2] = folded[1];
    out[3] = folded[2] - folded[3];
}

#if BRISOLT_FIR_AVX2
// Four groups of eight outputs, so that four running sums keep the adders busy.
__attribute__ ((target ("avx2"))) void symmetricPairsAvx2 (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
    constexpr int groups = 4;
    int i = 0;
    // No step in the loop header, because i advances by however many groups were active.
    for (; i + 8 <= count;)
    {
        // Fewer than 32 outputs left means fewer groups: with 20 left, two groups take 16 and the
        // scalar loop takes the last 4.
        const auto active = std::min (groups, (count - i) / 8);
        __m256 sums[(size_t) groups] { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
        const auto* window = signal + i;
        // The full case is split off so that its inner loop has a constant count and can be
        // unrolled; the arithmetic in both branches is the same.
        if (active == groups)
        {
            for (int k = 0; k < half; k += 2)
            {
                // The target names avx2 but not fma, so the product is rounded before it is added,
                // as in symmetricPairSum. Fusing the two would break the bit-for-bit match with
                // the scalar form.
                const auto tap = _mm256_broadcast_ss (fir + k);
#pragma GCC unroll 4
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
        // AVX2 has no scattered store, so the lanes go through this buffer and are then placed
        // stride apart. Only the first 8 x active entries are filled, and only those are copied.
        alignas (32) float results[(size_t) (8 * groups)];
        for (int g = 0; g < active; ++g)
            _mm256_store_ps (results + 8 * g, sums[g]);
        for (int k = 0; k < 8 * active; ++k)
            out[(i + k) * stride] = results[k];
        i += 8 * active;
    }
    for (; i < count; ++i)
        out[i * stride] = symmetricPairSum (fir, half, signal + i);
}

// The same tree as pairwiseSum, applied to eight outputs side by side: lanes are never added to
// each other.
template <int Lanes>
__attribute__ ((target ("avx2"))) __m256 pairwiseSumOfEight (const __m256* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return _mm256_add_ps (pairwiseSumOfEight<Lanes / 2> (sums), pairwiseSumOfEight<Lanes / 2> (sums + Lanes / 2));
}

// Lane k belongs to output k, so both loads run forwards, even the one on the mirrored side: it
// holds x[length - 1 - j] of eight successive windows. No lane reversal is needed.
__attribute__ ((target ("avx2,fma"), always_inline)) inline __m256 foldedPairStep (__m256 sum, __m256 tap, const float* window, int length, int j)
{
    return _mm256_fmadd_ps (tap, _mm256_add_ps (_mm256_loadu_ps (window + j), _mm256_loadu_ps (window + length - 1 - j)), sum);
}

// Groups x 8 consecutive outputs of a palindromic filter, one fused step per
// pair of mirrored inputs, three groups sharing each broadcast tap; each even
// output goes out beside its odd one, sixteen at a time.
template <int Groups>
__attribute__ ((target ("avx2,fma"))) void computeFoldedHalfBandGroups (const float* taps, int length, float centreTap, int centreIndex,
                                                                        const float* window, float* out)
{
    const auto pairs = length / 2;
    // Four partial sums per group. Three groups make twelve, which on x86-64 leaves four of the
    // sixteen vector registers for the tap and the sums of pairs.
    __m256 sums[(size_t) Groups][4];
#pragma GCC unroll 3
    for (int g = 0; g < Groups; ++g)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            sums[g][k] = _mm256_setzero_ps();
    int j = 0;
    // Pair j goes to sum j mod 4, matching foldedDotProduct, which computes the outputs left over
    // after the groups.
    for (; j + 4 <= pairs; j += 4)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            const auto tap = _mm256_broadcast_ss (taps + j + k);
#pragma GCC unroll 3
            for (int g = 0; g < Groups; ++g)
                sums[g][k] = foldedPairStep (sums[g][k], tap, window + 8 * g, length, j + k);
        }
    // The leftover pairs join sum 0, in the same order as the one-at-a-time form.
    for (; j < pairs; ++j)
    {
        const auto tap = _mm256_broadcast_ss (taps + j);
#pragma GCC unroll 3
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = foldedPairStep (sums[g][0], tap, window + 8 * g, length, j);
    }
    if (length % 2 != 0)
    {
        const auto tap = _mm256_broadcast_ss (taps + pairs);
#pragma GCC unroll 3
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = _mm256_fmadd_ps (tap, _mm256_loadu_ps (window + 8 * g + pairs), sums[g][0]);
    }

#pragma GCC unroll 3
    for (int g = 0; g < Groups; ++g)
    {
        const auto even = pairwiseSumOfEight<4> (sums[g]);
        // The load starts at each lane's own window plus the centre index, so lane k gets
        // centreOutput's product for output k; a negative index skips the load.
        const auto odd = centreIndex >= 0 ? _mm256_mul_ps (_mm256_loadu_ps (window + 8 * g + centreIndex), _mm256_set1_ps (centreTap))
                                          : _mm256_setzero_ps();
        // Unpacking works within 128-bit halves: low holds outputs 0, 1 and 4, 5 as even-odd
        // pairs, high holds 2, 3 and 6, 7. The permutes then join the lower halves (0 to 3) and
        // the upper halves (4 to 7) to restore the order.
        const auto low = _mm256_unpacklo_ps (even, odd);
        const auto high = _mm256_unpackhi_ps (even, odd);
        _mm256_storeu_ps (out + 16 * g, _mm256_permute2f128_ps (low, high, 0x20));
        _mm256_storeu_ps (out + 16 * g + 8, _mm256_permute2f128_ps (low, high, 0x31));
    }
}

// Rounds once, like a single lane of the vector step, so the leftover outputs come out the same as
// they would inside a group. The attribute lets the builtin become one instruction.
__attribute__ ((target ("avx2,fma"))) float fusedStep (float a, float b, float c)
{
    return __builtin_fmaf (a, b, c);
}

__attribute__ ((target ("avx2,fma"))) void computeFoldedHalfBandAvx2 (const float* taps, int length, float centreTap, int centreIndex,
                                                                      const float* signal, int count, float* out)
{
    // With count = 37, one pass of three groups takes 24 outputs, one single group 8, and the last
    // loop 5. The AVX-512 form also ends here, so any count has to work, zero included.
    int i = 0;
    for (; i + 24 <= count; i += 24)
        computeFoldedHalfBandGroups<3> (taps, length, centreTap, centreIndex, signal + i, out + 2 * i);
    for (; i + 8 <= count; i += 8)
        computeFoldedHalfBandGroups<1> (taps, length, centreTap, centreIndex, signal + i, out + 2 * i);
    for (; i < count; ++i)
    {
        out[2 * i] = foldedDotProduct (taps, length, signal + i, fusedStep);
        out[2 * i + 1] = centreOutput (signal + i, centreTap, centreIndex);
    }
}

// Phase p of output k goes to out[4 k + p]: a 4 x 8 transpose.
__attribute__ ((target ("avx2"))) void storeInterleaved (const __m256* phases, float* out)
{
    // The first round pairs floats within each half: low01 holds phases 0 and 1 of outputs 0, 1, 4
    // and 5, and high01 those of outputs 2, 3, 6 and 7.
    const auto low01 = _mm256_unpacklo_ps (phases[0], phases[1]);
    const auto high01 = _mm256_unpackhi_ps (phases[0], phases[1]);
    const auto low23 = _mm256_unpacklo_ps (phases[2], phases[3]);
    const auto high23 = _mm256_unpackhi_ps (phases[2], phases[3]);
    // The casts only relabel the bits, so that a pair of floats moves as one double. The digits in
    // these names are the two outputs held in the lower and upper half: outputs04 has all four
    // phases of output 0, then of output 4.
    const auto outputs04 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (low01), _mm256_castps_pd (low23)));
    const auto outputs15 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (low01), _mm256_castps_pd (low23)));
    const auto outputs26 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (high01), _mm256_castps_pd (high23)));
    const auto outputs37 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (high01), _mm256_castps_pd (high23)));
    // Selector 0x20 joins the lower halves and 0x31 the upper ones, giving outputs 0-1, 2-3, 4-5
    // and 6-7 in turn.
    _mm256_storeu_ps (out, _mm256_permute2f128_ps (outputs04, outputs15, 0x20));
    _mm256_storeu_ps (out + 8, _mm256_permute2f128_ps (outputs26, outputs37, 0x20));
    _mm256_storeu_ps (out + 16, _mm256_permute2f128_ps (outputs04, outputs15, 0x31));
    _mm256_storeu_ps (out + 24, _mm256_permute2f128_ps (outputs26, outputs37, 0x31));
}

// A masked load reads nothing for the lanes that are off and sets them to zero, so the last group
// never reaches past the signal's end. Without Masked the mask is ignored.
template <bool Masked>
__attribute__ ((target ("avx2"), always_inline)) inline __m256 loadLanes (const float* p, __m256i mask)
{
    if constexpr (Masked)
        return _mm256_maskload_ps (p, mask);
    else
        return _mm256_loadu_ps (p);
}

// Groups x 8 consecutive outputs of the folded phases, one per lane. Each step
// loads x[q + 1] and x[n - 1 - q] once for its four fused steps, and two
// groups give eight independent sums to hide the multiply-add latency. The
// last outputs of a block go through one masked group, whose lanes compute
// exactly what they would in a full one.
template <int Groups, bool Masked>
__attribute__ ((target ("avx2,fma"))) void computeFoldedGroups (const FoldedFourPhases& taps, const float* window, float* out, int count)
{
    const auto n = taps.tapsPerPhase;
    const auto steps = taps.steps();
    const auto run = foldedRunLength (steps);
    // Lane k is on when count > k: a count of 3 turns on lanes 0, 1 and 2. Full groups pass at
    // least 8 and do not use it.
    const auto mask = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));

    // Holds runs 0 + 1 and runs 2 + 3 for each folded sum. It starts uninitialised: the even run
    // of each half assigns its entry before the odd run adds to it.
    __m256 pairs[2][4][(size_t) Groups];
    for (int r = 0; r < 4; ++r)
    {
        __m256 sums[4][(size_t) Groups];
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                sums[s][g] = _mm256_setzero_ps();
        const auto begin = r * run;
        const auto end = std::min (steps, begin + run);
        // x[q] of the next step is this step's x[q + 1], kept in a register.
        __m256 previous[(size_t) Groups];
#pragma GCC unroll 2
        // An empty run must not load. With n = 2 there is one step and runs of one, so run 3 would
        // begin at x[3], outside the two-sample window.
        for (int g = 0; g < Groups; ++g)
            previous[g] = begin < end ? loadLanes<Masked> (window + 8 * g + begin, mask) : _mm256_setzero_ps();
#pragma GCC unroll 2
        for (int q = begin; q < end; ++q)
        {
            const auto* c = taps.coefficients.data() + 4 * q;
            __m256 high[(size_t) Groups], low[(size_t) Groups], pair[(size_t) Groups];
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
            {
                high[g] = loadLanes<Masked> (window + 8 * g + n - 1 - q, mask);
                low[g] = loadLanes<Masked> (window + 8 * g + q + 1, mask);
            }
            const auto outer = _mm256_broadcast_ss (c);
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
            {
                // The old value is used before it is replaced: phase 0 needs x[q], while low
                // already holds x[q + 1].
                sums[0][g] = _mm256_fmadd_ps (outer, _mm256_add_ps (previous[g], high[g]), sums[0][g]);
                previous[g] = low[g];
                pair[g] = _mm256_add_ps (low[g], high[g]);
            }
            // This coefficient is phase 2's; it shares its pair with the half sum below, so the
            // addition is done once for both.
            const auto even = _mm256_broadcast_ss (c + 1);
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                sums[1][g] = _mm256_fmadd_ps (even, pair[g], sums[1][g]);
            const auto sum = _mm256_broadcast_ss (c + 2);
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                sums[2][g] = _mm256_fmadd_ps (sum, pair[g], sums[2][g]);
            const auto difference = _mm256_broadcast_ss (c + 3);
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                sums[3][g] = _mm256_fmadd_ps (difference, _mm256_sub_ps (low[g], high[g]), sums[3][g]);
        }
#pragma GCC unroll 4
        // Adding each odd run to the even one before it gives (run 0 + run 1) and (run 2 + run 3),
        // the order the scalar form and the wider kernel use.
        for (int s = 0; s < 4; ++s)
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                pairs[r / 2][s][g] = r % 2 == 0 ? sums[s][g] : _mm256_add_ps (pairs[r / 2][s][g], sums[s][g]);
    }
#pragma GCC unroll 2
    for (int g = 0; g < Groups; ++g)
    {
        __m256 folded[4];
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
            folded[s] = _mm256_add_ps (pairs[0][s][g], pairs[1][s][g]);
        // Puts the sums in output order: phase 0, half sum plus difference for phase 1, phase 2,
        // half sum minus difference for phase 3.
        const __m256 phases[4] { folded[0], _mm256_add_ps (folded[2], folded[3]), folded[1], _mm256_sub_ps (folded[2], folded[3]) };
        if constexpr (Masked)
        {
            // The transpose writes 32 floats whatever the count, so the last group goes through a
            // local buffer and only 4 x count of them reach out, which may end there.
            alignas (32) float results[32];
            storeInterleaved (phases, results);
            std::copy (results, results + 4 * count, out);
        }
        else
            storeInterleaved (phases, out + 32 * g);
    }
}

__attribute__ ((target ("avx2,fma"))) void computeFoldedFourPhasesAvx2 (const FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    // With count = 29, a double group takes 16 outputs, a single one 8, and the masked group the
    // last 5.
    int i = 0;
    for (; i + 16 <= count; i += 16)
        computeFoldedGroups<2, false> (taps, signal + i, out + 4 * i, 16);
    for (; i + 8 <= count; i += 8)
        computeFoldedGroups<1, false> (taps, signal + i, out + 4 * i, 8);
    if (i < count)
        computeFoldedGroups<1, true> (taps, signal + i, out + 4 * i, count - i);
}

// As with the eight-lane loads, lanes that are off become zero and their memory is not touched.
template <bool Masked>
__attribute__ ((target ("avx512f"), always_inline)) inline __m512 loadSixteen (const float* p, __mmask16 mask)
{
    if constexpr (Masked)
        return _mm512_maskz_loadu_ps (mask, p);
    else
        return _mm512_loadu_ps (p);
}

// Phase p of output k goes to out[4 k + p]: a 4 x 16 transpose in two rounds
// of two-source permutes, phases 0 and 1 (2 and 3) paired for eight outputs,
// then the pairs of four outputs joined.
__attribute__ ((target ("avx512f"))) void storeInterleavedSixteen (const __m512* phases, float* out)
{
    // Indices 0 to 15 pick from the first source and 16 to 31 from the second. The first two
    // tables interleave single floats, for outputs 0-7 and 8-15; the other two interleave pairs of
    // floats, so that each output's four phases end up together. Unlike the AVX2 unpacks, these
    // cross the 128-bit lanes, so nothing is left to reorder.
    const auto firstPairs = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const auto lastPairs = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const auto firstFour = _mm512_setr_epi32 (0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
    const auto lastFour = _mm512_setr_epi32 (8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
    const auto low01 = _mm512_permutex2var_ps (phases[0], firstPairs, phases[1]);
    const auto high01 = _mm512_permutex2var_ps (phases[0], lastPairs, phases[1]);
    const auto low23 = _mm512_permutex2var_ps (phases[2], firstPairs, phases[3]);
    const auto high23 = _mm512_permutex2var_ps (phases[2], lastPairs, phases[3]);
    _mm512_storeu_ps (out, _mm512_permutex2var_ps (low01, firstFour, low23));
    _mm512_storeu_ps (out + 16, _mm512_permutex2var_ps (low01, lastFour, low23));
    _mm512_storeu_ps (out + 32, _mm512_permutex2var_ps (high01, firstFour, high23));
    _mm512_storeu_ps (out + 48, _mm512_permutex2var_ps (high01, lastFour, high23));
}

// The AVX2 groups' steps sixteen lanes wide: every lane the same fused steps
// in the same order, so the same outputs. With 32 registers four groups fit,
// sixteen sums sharing each broadcast coefficient.
template <int Groups, bool Masked>
__attribute__ ((target ("avx512f"))) void computeFoldedGroupsOfSixteen (const FoldedFourPhases& taps, const float* window, float* out, int count)
{
    const auto n = taps.tapsPerPhase;
    const auto steps = taps.steps();
    const auto run = foldedRunLength (steps);
    // One bit per lane: a count of 5 gives 31, lanes 0 to 4. The clamp matters because this line
    // also runs for full groups, where count can be 64 and an unclamped shift would exceed the
    // width of the integer.
    const auto mask = (__mmask16) ((1u << std::min (count, 16)) - 1u);

    __m512 pairs[2][4][(size_t) Groups];
    for (int r = 0; r < 4; ++r)
    {
        __m512 sums[4][(size_t) Groups];
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[s][g] = _mm512_setzero_ps();
        const auto begin = r * run;
        const auto end = std::min (steps, begin + run);
        __m512 previous[(size_t) Groups];
#pragma GCC unroll 4
        // As in the eight-lane kernel, an empty run starts from zeros and does not read beyond its
        // window.
        for (int g = 0; g < Groups; ++g)
            previous[g] = begin < end ? loadSixteen<Masked> (window + 16 * g + begin, mask) : _mm512_setzero_ps();
#pragma GCC unroll 2
        for (int q = begin; q < end; ++q)
        {
            const auto* c = taps.coefficients.data() + 4 * q;
            __m512 high[(size_t) Groups], low[(size_t) Groups], pair[(size_t) Groups];
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
            {
                high[g] = loadSixteen<Masked> (window + 16 * g + n - 1 - q, mask);
                low[g] = loadSixteen<Masked> (window + 16 * g + q + 1, mask);
            }
            const auto outer = _mm512_set1_ps (c[0]);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
            {
                sums[0][g] = _mm512_fmadd_ps (outer, _mm512_add_ps (previous[g], high[g]), sums[0][g]);
                previous[g] = low[g];
                pair[g] = _mm512_add_ps (low[g], high[g]);
            }
            const auto even = _mm512_set1_ps (c[1]);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[1][g] = _mm512_fmadd_ps (even, pair[g], sums[1][g]);
            const auto sum = _mm512_set1_ps (c[2]);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[2][g] = _mm512_fmadd_ps (sum, pair[g], sums[2][g]);
            const auto difference = _mm512_set1_ps (c[3]);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[3][g] = _mm512_fmadd_ps (difference, _mm512_sub_ps (low[g], high[g]), sums[3][g]);
        }
#pragma GCC unroll 4
        // The pairing of the runs has to stay the same as in computeFoldedGroups, or the two
        // widths would stop giving equal outputs.
        for (int s = 0; s < 4; ++s)
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                pairs[r / 2][s][g] = r % 2 == 0 ? sums[s][g] : _mm512_add_ps (pairs[r / 2][s][g], sums[s][g]);
    }
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g)
    {
        __m512 folded[4];
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
            folded[s] = _mm512_add_ps (pairs[0][s][g], pairs[1][s][g]);
        const __m512 phases[4] { folded[0], _mm512_add_ps (folded[2], folded[3]), folded[1], _mm512_sub_ps (folded[2], folded[3]) };
        if constexpr (Masked)
        {
            // Room for all sixteen outputs of four phases; only the first 4 x count floats are
            // copied on.
            alignas (64) float results[64];
            storeInterleavedSixteen (phases, results);
            std::copy (results, results + 4 * count, out);
        }
        else
            storeInterleavedSixteen (phases, out + 64 * g);
    }
}

__attribute__ ((target ("avx512f"))) void computeFoldedFourPhasesAvx512 (const FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    // With count = 100, four groups take 64 outputs, two single groups 32, and the masked one the
    // last 4. Leftovers stay in this width and are not handed to the AVX2 form.
    constexpr int groups = 4;
    int i = 0;
    for (; i + 16 * groups <= count; i += 16 * groups)
        computeFoldedGroupsOfSixteen<groups, false> (taps, signal + i, out + 4 * i, 16 * groups);
    for (; i + 16 <= count; i += 16)
        computeFoldedGroupsOfSixteen<1, false> (taps, signal + i, out + 4 * i, 16);
    if (i < count)
        computeFoldedGroupsOfSixteen<1, true> (taps, signal + i, out + 4 * i, count - i);
}

// Adds four sums per output in the same tree as pairwiseSumOfEight, sixteen outputs at a time.
template <int Lanes>
__attribute__ ((target ("avx512f"))) __m512 pairwiseSumOfSixteen (const __m512* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return _mm512_add_ps (pairwiseSumOfSixteen<Lanes / 2> (sums), pairwiseSumOfSixteen<Lanes / 2> (sums + Lanes / 2));
}

__attribute__ ((target ("avx512f"), always_inline)) inline __m512 foldedPairStepOfSixteen (__m512 sum, __m512 tap, const float* window, int length, int j)
{
    return _mm512_fmadd_ps (tap, _mm512_add_ps (_mm512_loadu_ps (window + j), _mm512_loadu_ps (window + length - 1 - j)), sum);
}

// The AVX2 half-band groups' steps sixteen lanes wide, the same outputs.
template <int Groups>
__attribute__ ((target ("avx512f"))) void computeFoldedHalfBandGroupsOfSixteen (const float* taps, int length, float centreTap, int centreIndex,
                                                                                const float* window, float* out)
{
    const auto pairs = length / 2;
    // Four groups make sixteen running sums, half of the 32 registers AVX-512 has in 64-bit mode.
    __m512 sums[(size_t) Groups][4];
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            sums[g][k] = _mm512_setzero_ps();
    int j = 0;
    // The pairs are spread over the four sums just as in the eight-lane form, with the leftovers
    // and the middle tap again on sum 0.
    for (; j + 4 <= pairs; j += 4)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            const auto tap = _mm512_set1_ps (taps[j + k]);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[g][k] = foldedPairStepOfSixteen (sums[g][k], tap, window + 16 * g, length, j + k);
        }
    for (; j < pairs; ++j)
    {
        const auto tap = _mm512_set1_ps (taps[j]);
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = foldedPairStepOfSixteen (sums[g][0], tap, window + 16 * g, length, j);
    }
    if (length % 2 != 0)
    {
        const auto tap = _mm512_set1_ps (taps[pairs]);
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = _mm512_fmadd_ps (tap, _mm512_loadu_ps (window + 16 * g + pairs), sums[g][0]);
    }

    // Interleaves the even and odd outputs directly: the first table yields outputs 0 to 7 as
    // even-odd pairs, the second outputs 8 to 15.
    const auto firstEight = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const auto lastEight = _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g)
    {
        const auto even = pairwiseSumOfSixteen<4> (sums[g]);
        const auto odd = centreIndex >= 0 ? _mm512_mul_ps (_mm512_loadu_ps (window + 16 * g + centreIndex), _mm512_set1_ps (centreTap))
                                          : _mm512_setzero_ps();
        _mm512_storeu_ps (out + 32 * g, _mm512_permutex2var_ps (even, firstEight, odd));
        _mm512_storeu_ps (out + 32 * g + 16, _mm512_permutex2var_ps (even, lastEight, odd));
    }
}

// The outputs past the last whole group of sixteen as on AVX2.
__attribute__ ((target ("avx512f"))) void computeFoldedHalfBandAvx512 (const float* taps, int length, float centreTap, int centreIndex,
                                                                       const float* signal, int count, float* out)
{
    constexpr int groups = 4;
    int i = 0;
    for (; i + 16 * groups <= count; i += 16 * groups)
        computeFoldedHalfBandGroupsOfSixteen<groups> (taps, length, centreTap, centreIndex, signal + i, out + 2 * i);
    for (; i + 16 <= count; i += 16)
        computeFoldedHalfBandGroupsOfSixteen<1> (taps, length, centreTap, centreIndex, signal + i, out + 2 * i);
    // Takes the fewer than sixteen outputs that remain. With count = 90, the loops above cover 80,
    // and this call does 8 as a group and 2 singly; with nothing left, its loops do not run.
    computeFoldedHalfBandAvx2 (taps, length, centreTap, centreIndex, signal + i, count - i, out + 2 * i);
}
#endif
} // namespace

namespace FirDotProducts
{

void computeFoldedHalfBandOn (Path path, const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out)
{
    // The comparison relies on the order of Path's values, from scalar up. A path above the best
    // one would run instructions that the checks in bestPath did not confirm, and the assertion is
    // active in debug builds only.
    jassert (path <= bestPath());
#if BRISOLT_FIR_AVX2
    if (path == Path::avx512)
        return computeFoldedHalfBandAvx512 (taps, length, centreTap, centreIndex, signal, count, out);
    if (path == Path::avx2)
        return computeFoldedHalfBandAvx2 (taps, length, centreTap, centreIndex, signal, count, out);
#endif
    // Also the route for every path where the vector kernels are not compiled in.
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
    // The fused multiply-add check comes first, so avx512 is returned only if both checks pass.
    // The AVX-512 half-band form needs that, as it finishes in the AVX2 one.
    if (! BlockMath::usesFusedMultiplyAdd())
        return Path::scalar;
    return BlockMath::usesAvx512() ? Path::avx512 : Path::avx2;
}

FoldedFourPhases foldFourPhases (const double* filter, int tapsPerPhase)
{
    const auto n = tapsPerPhase;
    jassert (n >= 2);
    // Phase 0 has n taps and the others n - 1: with n = 12 the filter has 45, of which 12 belong
    // to phase 0 and 11 to each other phase.
    const auto length = 4 * (n - 1) + 1;
    // Runs the filter backwards, so that j counts inputs from the oldest in the window. With n = 3
    // there are 9 taps: phase 0 on input 0 reads filter[8], while phase 1 would need filter[9],
    // past the end, and gets 0.
    const auto tap = [&] (int phase, int j) { return 4 * (n - 1 - j) + phase < length ? filter[4 * (n - 1 - j) + phase] : 0.0; };
    // Half the sum (sign 1) or the difference (sign -1) of one phase's taps on
    // inputs a and b: a symmetric phase's tap itself, and half of it on a pair
    // of one input, which comes in twice.
    const auto folded = [&] (int phase, int a, int b, double sign) {
        // For a > b the pair was already counted from the other side, so the result is zero. For a
        // = b the kernels add the input to itself, which is why the tap is halved; its difference
        // is zero, so that coefficient can be too.
        return a < b ? 0.5 * (tap (phase, a) + sign * tap (phase, b)) : a == b && sign > 0.0 ? 0.5 * tap (phase, a) : 0.0;
    };

    FoldedFourPhases taps;
    taps.tapsPerPhase = n;
    // Rounding up keeps phase 0's middle input when n is odd. With n = 11 there are 6 steps: the
    // last gives phase 0 half its tap on x[5] twice, and the other phases zero, as their five
    // pairs are used up.
    const auto steps = (n + 1) / 2;
    taps.coefficients.resize ((size_t) (4 * steps));
    for (int q = 0; q < steps; ++q)
    {
        auto* c = taps.coefficients.data() + 4 * q;
        // This order of four is what the kernels index as c[0] to c[3]. Phase 3's taps are never
        // read: the filter must be symmetric, so they are phase 1's reversed.
        c[0] = (float) folded (0, q, n - 1 - q, 1.0);
        c[1] = (float) folded (2, q + 1, n - 1 - q, 1.0);
        c[2] = (float) folded (1, q + 1, n - 1 - q, 1.0);
        c[3] = (float) folded (1, q + 1, n - 1 - q, -1.0);
    }
    return taps;
}

void computeFoldedFourPhasesOn (Path path, const FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    // The same condition as for the half-band form: path must not exceed what bestPath reports.
    jassert (path <= bestPath());
#if BRISOLT_FIR_AVX2
    if (path == Path::avx512)
        return computeFoldedFourPhasesAvx512 (taps, signal, count, out);
    if (path == Path::avx2)
        return computeFoldedFourPhasesAvx2 (taps, signal, count, out);
#endif
    // Each window covers tapsPerPhase inputs, so the signal must hold count + tapsPerPhase - 1
    // samples, and out must have room for 4 x count.
    for (int i = 0; i < count; ++i)
        foldedFourPhasesScalar (taps, signal + i, out + 4 * i);
}

void computeFoldedFourPhases (const FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    computeFoldedFourPhasesOn (bestPath(), taps, signal, count, out);
}

void symmetricPairsScalar (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
    // Reads up to signal[count - 1 + half] and writes only every stride-th element of out, leaving
    // those between untouched.
    for (int i = 0; i < count; ++i)
        out[i * stride] = symmetricPairSum (fir, half, signal + i);
}

void symmetricPairs (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
#if BRISOLT_FIR_AVX2
    // Asks for the vector unit alone and not through bestPath, since this kernel uses no fused
    // steps. Either branch gives the same bits, so the choice affects speed only.
    if (BlockMath::usesVectorUnit())
        return symmetricPairsAvx2 (fir, half, signal, count, out, stride);
#endif
    symmetricPairsScalar (fir, half, signal, count, out, stride);
}

} // namespace FirDotProducts
