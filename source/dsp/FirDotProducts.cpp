#include "FirDotProducts.h"

#include "dsp/BlockMath.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
  #define BRISOLT_FIR_AVX2 1
#endif

namespace
{
template <int Lanes>
float pairwiseSum (const float* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return pairwiseSum<Lanes / 2> (sums) + pairwiseSum<Lanes / 2> (sums + Lanes / 2);
}

template <int Lanes>
float dotProduct (const float* taps, int length, const float* window)
{
    float sums[(size_t) Lanes] {};
    int j = 0;
    for (; j + Lanes <= length; j += Lanes)
        for (int k = 0; k < Lanes; ++k)
            sums[k] += taps[j + k] * window[j + k];
    for (; j < length; ++j)
        sums[0] += taps[j] * window[j];
    return pairwiseSum<Lanes> (sums);
}

float symmetricPairSum (const float* fir, int half, const float* window)
{
    float out = 0.0f;
    for (int k = 0; k < half; k += 2)
        out += (window[k / 2] + window[half - k / 2]) * fir[k];
    return out;
}

#if BRISOLT_FIR_AVX2
// Four groups of eight outputs, so that four running sums keep the adders busy.
__attribute__ ((target ("avx2"))) void symmetricPairsAvx2 (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
    constexpr int groups = 4;
    int i = 0;
    for (; i + 8 <= count;)
    {
        const auto active = std::min (groups, (count - i) / 8);
        __m256 sums[(size_t) groups] { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
        const auto* window = signal + i;
        if (active == groups)
        {
            for (int k = 0; k < half; k += 2)
            {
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

template <int Lanes>
__attribute__ ((target ("avx2"))) __m256 pairwiseSumOfEight (const __m256* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return _mm256_add_ps (pairwiseSumOfEight<Lanes / 2> (sums), pairwiseSumOfEight<Lanes / 2> (sums + Lanes / 2));
}

// Groups x 8 consecutive outputs, one per vector lane: with few partial sums
// a second group keeps the adders busy while the first one's sums wait.
template <int Lanes, int Groups>
__attribute__ ((target ("avx2"))) void computeGroupsAvx2 (const float* taps, int length, const float* window, float* out, int stride)
{
    __m256 sums[(size_t) Groups][(size_t) Lanes];
#pragma GCC unroll 16
    for (int g = 0; g < Groups; ++g)
#pragma GCC unroll 8
        for (int k = 0; k < Lanes; ++k)
            sums[g][k] = _mm256_setzero_ps();
    int j = 0;
    for (; j + Lanes <= length; j += Lanes)
#pragma GCC unroll 8
        for (int k = 0; k < Lanes; ++k)
        {
            const auto tap = _mm256_broadcast_ss (taps + j + k);
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                sums[g][k] = _mm256_add_ps (sums[g][k], _mm256_mul_ps (tap, _mm256_loadu_ps (window + 8 * g + j + k)));
        }
    for (; j < length; ++j)
    {
        const auto tap = _mm256_broadcast_ss (taps + j);
#pragma GCC unroll 2
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = _mm256_add_ps (sums[g][0], _mm256_mul_ps (tap, _mm256_loadu_ps (window + 8 * g + j)));
    }

    alignas (32) float results[(size_t) (8 * Groups)];
#pragma GCC unroll 2
    for (int g = 0; g < Groups; ++g)
        _mm256_store_ps (results + 8 * g, pairwiseSumOfEight<Lanes> (sums[g]));
    for (int k = 0; k < 8 * Groups; ++k)
        out[k * stride] = results[k];
}

template <int Lanes>
__attribute__ ((target ("avx2"))) void computeAvx2 (const float* taps, int length, const float* signal, int count, float* out, int stride)
{
    constexpr int groups = Lanes < 8 ? 2 : 1;
    int i = 0;
    for (; i + 8 * groups <= count; i += 8 * groups)
        computeGroupsAvx2<Lanes, groups> (taps, length, signal + i, out + i * stride, stride);
    for (; i + 8 <= count; i += 8)
        computeGroupsAvx2<Lanes, 1> (taps, length, signal + i, out + i * stride, stride);
    for (; i < count; ++i)
        out[i * stride] = dotProduct<Lanes> (taps, length, signal + i);
}
// computeGroupsAvx2 with fused multiply-adds: one step per tap and output, so
// the loads of the window bound it, and three groups share each broadcast tap.
template <int Lanes, int Groups>
__attribute__ ((target ("avx2,fma"))) void computeFusedGroups (const float* taps, int length, const float* window, float* out, int stride)
{
    __m256 sums[(size_t) Groups][(size_t) Lanes];
#pragma GCC unroll 16
    for (int g = 0; g < Groups; ++g)
#pragma GCC unroll 8
        for (int k = 0; k < Lanes; ++k)
            sums[g][k] = _mm256_setzero_ps();
    int j = 0;
    for (; j + Lanes <= length; j += Lanes)
#pragma GCC unroll 8
        for (int k = 0; k < Lanes; ++k)
        {
            const auto tap = _mm256_broadcast_ss (taps + j + k);
#pragma GCC unroll 3
            for (int g = 0; g < Groups; ++g)
                sums[g][k] = _mm256_fmadd_ps (tap, _mm256_loadu_ps (window + 8 * g + j + k), sums[g][k]);
        }
    for (; j < length; ++j)
    {
        const auto tap = _mm256_broadcast_ss (taps + j);
#pragma GCC unroll 3
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = _mm256_fmadd_ps (tap, _mm256_loadu_ps (window + 8 * g + j), sums[g][0]);
    }

    alignas (32) float results[(size_t) (8 * Groups)];
#pragma GCC unroll 3
    for (int g = 0; g < Groups; ++g)
        _mm256_store_ps (results + 8 * g, pairwiseSumOfEight<Lanes> (sums[g]));
    for (int k = 0; k < 8 * Groups; ++k)
        out[k * stride] = results[k];
}

// One output with the vector lanes' fused steps in the same order.
template <int Lanes>
__attribute__ ((target ("avx2,fma"))) float fusedDotProduct (const float* taps, int length, const float* window)
{
    float sums[(size_t) Lanes] {};
    int j = 0;
    for (; j + Lanes <= length; j += Lanes)
        for (int k = 0; k < Lanes; ++k)
            sums[k] = __builtin_fmaf (taps[j + k], window[j + k], sums[k]);
    for (; j < length; ++j)
        sums[0] = __builtin_fmaf (taps[j], window[j], sums[0]);
    return pairwiseSum<Lanes> (sums);
}

template <int Lanes>
__attribute__ ((target ("avx2,fma"))) void computeFusedAvx2 (const float* taps, int length, const float* signal, int count, float* out, int stride)
{
    constexpr int groups = Lanes == 4 ? 3 : 1;
    int i = 0;
    for (; i + 8 * groups <= count; i += 8 * groups)
        computeFusedGroups<Lanes, groups> (taps, length, signal + i, out + i * stride, stride);
    for (; i + 8 <= count; i += 8)
        computeFusedGroups<Lanes, 1> (taps, length, signal + i, out + i * stride, stride);
    for (; i < count; ++i)
        out[i * stride] = fusedDotProduct<Lanes> (taps, length, signal + i);
}

// All four phases of a polyphase filter against one window: each window vector
// is loaded once per tap and serves the four phases' broadcast taps, with two
// groups of eight outputs so that eight independent sums hide the multiply-add
// latency. Each output sums its taps in four runs of ceil (length / 4), every
// run one chain of fused steps from zero, and adds the runs pairwise.
int fourPhaseRunLength (int length)
{
    return (length + 3) / 4;
}

__attribute__ ((target ("avx2,fma"))) float fusedFourPhaseDot (const float* taps, int length, const float* window)
{
    const auto run = fourPhaseRunLength (length);
    float runs[4] {};
    for (int r = 0; r < 4; ++r)
        for (int j = r * run; j < std::min (length, (r + 1) * run); ++j)
            runs[r] = __builtin_fmaf (taps[j], window[j], runs[r]);
    return (runs[0] + runs[1]) + (runs[2] + runs[3]);
}

// Phase p of output k goes to out[4 k + p]: a 4 x 8 transpose.
__attribute__ ((target ("avx2"))) void storeInterleaved (const __m256* phases, float* out)
{
    const auto low01 = _mm256_unpacklo_ps (phases[0], phases[1]);
    const auto high01 = _mm256_unpackhi_ps (phases[0], phases[1]);
    const auto low23 = _mm256_unpacklo_ps (phases[2], phases[3]);
    const auto high23 = _mm256_unpackhi_ps (phases[2], phases[3]);
    const auto outputs04 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (low01), _mm256_castps_pd (low23)));
    const auto outputs15 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (low01), _mm256_castps_pd (low23)));
    const auto outputs26 = _mm256_castpd_ps (_mm256_unpacklo_pd (_mm256_castps_pd (high01), _mm256_castps_pd (high23)));
    const auto outputs37 = _mm256_castpd_ps (_mm256_unpackhi_pd (_mm256_castps_pd (high01), _mm256_castps_pd (high23)));
    _mm256_storeu_ps (out, _mm256_permute2f128_ps (outputs04, outputs15, 0x20));
    _mm256_storeu_ps (out + 8, _mm256_permute2f128_ps (outputs26, outputs37, 0x20));
    _mm256_storeu_ps (out + 16, _mm256_permute2f128_ps (outputs04, outputs15, 0x31));
    _mm256_storeu_ps (out + 24, _mm256_permute2f128_ps (outputs26, outputs37, 0x31));
}

template <int Groups>
__attribute__ ((target ("avx2,fma"))) void computeFourPhaseGroups (const float* const* taps, int length, const float* window, float* out)
{
    const auto run = fourPhaseRunLength (length);
    __m256 pairs[2][4][(size_t) Groups];
    for (int r = 0; r < 4; ++r)
    {
        __m256 sums[4][(size_t) Groups];
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p)
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                sums[p][g] = _mm256_setzero_ps();
        const auto end = std::min (length, (r + 1) * run);
        for (int j = r * run; j < end; ++j)
        {
            __m256 signal[(size_t) Groups];
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                signal[g] = _mm256_loadu_ps (window + 8 * g + j);
#pragma GCC unroll 4
            for (int p = 0; p < 4; ++p)
            {
                const auto tap = _mm256_broadcast_ss (taps[p] + j);
#pragma GCC unroll 2
                for (int g = 0; g < Groups; ++g)
                    sums[p][g] = _mm256_fmadd_ps (tap, signal[g], sums[p][g]);
            }
        }
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p)
#pragma GCC unroll 2
            for (int g = 0; g < Groups; ++g)
                pairs[r / 2][p][g] = r % 2 == 0 ? sums[p][g] : _mm256_add_ps (pairs[r / 2][p][g], sums[p][g]);
    }
#pragma GCC unroll 2
    for (int g = 0; g < Groups; ++g)
    {
        __m256 phases[4];
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p)
            phases[p] = _mm256_add_ps (pairs[0][p][g], pairs[1][p][g]);
        storeInterleaved (phases, out + 32 * g);
    }
}

__attribute__ ((target ("avx2,fma"))) void computeFusedFourPhasesAvx2 (const float* const* taps, int length, const float* signal, int count, float* out)
{
    int i = 0;
    for (; i + 16 <= count; i += 16)
        computeFourPhaseGroups<2> (taps, length, signal + i, out + 4 * i);
    for (; i + 8 <= count; i += 8)
        computeFourPhaseGroups<1> (taps, length, signal + i, out + 4 * i);
    for (; i < count; ++i)
        for (int p = 0; p < 4; ++p)
            out[4 * i + p] = fusedFourPhaseDot (taps[p], length, signal + i);
}

bool detectFusedMultiplyAdd()
{
    __builtin_cpu_init();
    return BlockMath::usesVectorUnit() && __builtin_cpu_supports ("fma") != 0;
}
#else
bool detectFusedMultiplyAdd()
{
    return false;
}
#endif
} // namespace

namespace FirDotProducts
{
template <int Lanes>
void computeScalar (const float* taps, int length, const float* signal, int count, float* out, int stride)
{
    for (int i = 0; i < count; ++i)
        out[i * stride] = dotProduct<Lanes> (taps, length, signal + i);
}

template <int Lanes>
void compute (const float* taps, int length, const float* signal, int count, float* out, int stride)
{
#if BRISOLT_FIR_AVX2
    if (BlockMath::usesVectorUnit())
        return computeAvx2<Lanes> (taps, length, signal, count, out, stride);
#endif
    computeScalar<Lanes> (taps, length, signal, count, out, stride);
}

bool fusesMultiplyAdd()
{
    static const bool fuses = detectFusedMultiplyAdd();
    return fuses;
}

template <int Lanes>
void computeFused (const float* taps, int length, const float* signal, int count, float* out, int stride)
{
#if BRISOLT_FIR_AVX2
    if (fusesMultiplyAdd())
        return computeFusedAvx2<Lanes> (taps, length, signal, count, out, stride);
#endif
    computeScalar<Lanes> (taps, length, signal, count, out, stride);
}

void computeFusedFourPhases (const float* const* taps, int length, const float* signal, int count, float* out)
{
#if BRISOLT_FIR_AVX2
    if (fusesMultiplyAdd())
        return computeFusedFourPhasesAvx2 (taps, length, signal, count, out);
#endif
    for (int p = 0; p < 4; ++p)
        computeScalar<4> (taps[p], length, signal, count, out + p, 4);
}

void symmetricPairsScalar (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
    for (int i = 0; i < count; ++i)
        out[i * stride] = symmetricPairSum (fir, half, signal + i);
}

void symmetricPairs (const float* fir, int half, const float* signal, int count, float* out, int stride)
{
#if BRISOLT_FIR_AVX2
    if (BlockMath::usesVectorUnit())
        return symmetricPairsAvx2 (fir, half, signal, count, out, stride);
#endif
    symmetricPairsScalar (fir, half, signal, count, out, stride);
}

template void compute<4> (const float*, int, const float*, int, float*, int);
template void compute<8> (const float*, int, const float*, int, float*, int);
template void computeScalar<4> (const float*, int, const float*, int, float*, int);
template void computeScalar<8> (const float*, int, const float*, int, float*, int);
template void computeFused<4> (const float*, int, const float*, int, float*, int);
} // namespace FirDotProducts
