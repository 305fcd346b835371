#include "FirDotProducts.h"

#include "dsp/BlockMath.h"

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
    float sums[Lanes] {};
    int j = 0;
    for (; j + Lanes <= length; j += Lanes)
        for (int k = 0; k < Lanes; ++k)
            sums[k] += taps[j + k] * window[j + k];
    for (; j < length; ++j)
        sums[0] += taps[j] * window[j];
    return pairwiseSum<Lanes> (sums);
}

#if BRISOLT_FIR_AVX2
template <int Lanes>
__attribute__ ((target ("avx2"))) __m256 pairwiseSumOfEight (const __m256* sums)
{
    if constexpr (Lanes == 1)
        return sums[0];
    else
        return _mm256_add_ps (pairwiseSumOfEight<Lanes / 2> (sums), pairwiseSumOfEight<Lanes / 2> (sums + Lanes / 2));
}

// Eight consecutive outputs, one per vector lane.
template <int Lanes>
__attribute__ ((target ("avx2"))) void computeAvx2 (const float* taps, int length, const float* signal, int count, float* out, int stride)
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const auto* window = signal + i;
        __m256 sums[Lanes];
#pragma GCC unroll 8
        for (int k = 0; k < Lanes; ++k)
            sums[k] = _mm256_setzero_ps();
        int j = 0;
        for (; j + Lanes <= length; j += Lanes)
#pragma GCC unroll 8
            for (int k = 0; k < Lanes; ++k)
                sums[k] = _mm256_add_ps (sums[k], _mm256_mul_ps (_mm256_broadcast_ss (taps + j + k), _mm256_loadu_ps (window + j + k)));
        for (; j < length; ++j)
            sums[0] = _mm256_add_ps (sums[0], _mm256_mul_ps (_mm256_broadcast_ss (taps + j), _mm256_loadu_ps (window + j)));

        alignas (32) float results[8];
        _mm256_store_ps (results, pairwiseSumOfEight<Lanes> (sums));
        for (int k = 0; k < 8; ++k)
            out[(i + k) * stride] = results[k];
    }
    for (; i < count; ++i)
        out[i * stride] = dotProduct<Lanes> (taps, length, signal + i);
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

template void compute<4> (const float*, int, const float*, int, float*, int);
template void compute<8> (const float*, int, const float*, int, float*, int);
template void computeScalar<4> (const float*, int, const float*, int, float*, int);
template void computeScalar<8> (const float*, int, const float*, int, float*, int);
} // namespace FirDotProducts
