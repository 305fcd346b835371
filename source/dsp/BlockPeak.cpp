/*
 * Scans blocks of floats for their largest value or magnitude, and tests whether a block repeats
 * one bit pattern. The magnitude search chooses between AVX2 and a plain loop at run time through
 * BlockMath, while the search above a floor has its SSE2 lanes fixed at compile time. Vector loops
 * take whole groups and leave the remainder to scalar code, so numValues needs no particular
 * multiple and the pointers no alignment. No state is kept between calls.
 */
#include "BlockPeak.h"

#include "dsp/BlockMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define BRISOLT_BLOCK_PEAK_AVX2 1
#endif

namespace
{
// The maximum takes its second operand when the first is NaN: the running
// largest stays a number.
float largestMagnitudeScalar (const float* values, int numValues, float largest) noexcept
{
    for (int i = 0; i < numValues; ++i)
        largest = std::abs (values[i]) > largest ? std::abs (values[i]) : largest;
    return largest;
}

#if BRISOLT_BLOCK_PEAK_AVX2
// Four running maxima of eight lanes each, as one would wait on the last.
__attribute__ ((target ("avx2"))) float largestMagnitudeAvx2 (const float* values, int numValues) noexcept
{
    // Clearing the top bit drops the sign, so -0 becomes +0, as std::abs gives it.
    const auto magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    __m256 largest[4] { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };
    int i = 0;
    for (; i + 32 <= numValues; i += 32)
        for (int k = 0; k < 4; ++k)
            largest[k] = _mm256_max_ps (_mm256_and_ps (_mm256_loadu_ps (values + i + 8 * k), magnitude), largest[k]);
    // Of 45 values, 32 go through the loop above, 8 through this one and 5 through the scalar
    // tail.
    for (; i + 8 <= numValues; i += 8)
        largest[0] = _mm256_max_ps (_mm256_and_ps (_mm256_loadu_ps (values + i), magnitude), largest[0]);
    const auto all = _mm256_max_ps (_mm256_max_ps (largest[0], largest[1]), _mm256_max_ps (largest[2], largest[3]));
    alignas (32) float lane[8];
    _mm256_store_ps (lane, all);
    float result = 0.0f;
    for (const auto v : lane)
        result = std::max (result, v);
    return largestMagnitudeScalar (values + i, numValues - i, result);
}
#endif
} // namespace

float BlockPeak::largestAbove (const float* values, int numValues, float floor) noexcept
{
    int i = 0;
    float largest = 0.0f;
#if defined(__SSE2__)
    auto lanes = _mm_setzero_ps();
    const auto floors = _mm_set1_ps (floor);
    for (; i + 4 <= numValues; i += 4)
    {
        const auto v = _mm_loadu_ps (values + i);
        // A lane not above its floor, NaN included, is masked to +0: with floor 0.5, the values
        // 0.2, 0.7, NaN and -1 become 0, 0.7, 0 and 0.
        lanes = _mm_max_ps (_mm_and_ps (_mm_cmpgt_ps (v, floors), v), lanes);
    }
    alignas (16) float lane[4];
    _mm_store_ps (lane, lanes);
    largest = std::max (std::max (lane[0], lane[1]), std::max (lane[2], lane[3]));
#endif
    for (; i < numValues; ++i)
        if (values[i] > floor)
            largest = std::max (largest, values[i]);
    return largest;
}

float BlockPeak::largestMagnitude (const float* values, int numValues) noexcept
{
#if BRISOLT_BLOCK_PEAK_AVX2
    if (BlockMath::usesVectorUnit())
        return largestMagnitudeAvx2 (values, numValues);
#endif
    return largestMagnitudeScalar (values, numValues, 0.0f);
}

bool BlockPeak::allHold (const float* values, int numValues, float value) noexcept
{
    // A running OR of the bits that differ, sixty-four values at a time, which stops at
    // the first group holding anything else: sound leaves at once.
    constexpr int group = 64;
    // Bits are compared because == would take -0 for +0 and would never match a NaN with itself.
    std::uint32_t expected;
    std::memcpy (&expected, &value, sizeof expected);
    const auto bitsOf = [values, expected] (int from, int to)
    {
        std::uint32_t bits = 0;
        for (int i = from; i < to; ++i)
        {
            std::uint32_t current;
            std::memcpy (&current, values + i, sizeof current);
            bits |= current ^ expected;
        }
        return bits;
    };
    int i = 0;
    for (; i + group <= numValues; i += group)
        if (bitsOf (i, i + group) != 0)
            return false;
    // The last 0 to 63 values; an empty block leaves no differing bit and so counts as holding the
    // value.
    return bitsOf (i, numValues) == 0;
}
