#include "BlockPeak.h"

#include <algorithm>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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
