// The vector kernels' steps, written once for any lane type of VectorLanes.h.
// VectorKernels.cpp includes this file once per width, inside a namespace that
// names the width's lanes Lanes and under the width's target, so each width is
// compiled for its own instructions; it has no include guard on purpose.

using Vector = Lanes::Vector;
constexpr int width = Lanes::width;

template <int Count>
__attribute__ ((always_inline)) inline Vector pairwiseSum (const Vector* sums)
{
    if constexpr (Count == 1)
        return sums[0];
    else
        return pairwiseSum<Count / 2> (sums) + pairwiseSum<Count / 2> (sums + Count / 2);
}

__attribute__ ((always_inline)) inline Vector foldedPairStep (Vector sum, Vector tap, const float* window, int length, int j)
{
    return Lanes::fusedMultiplyAdd (tap, Lanes::load (window + j) + Lanes::load (window + length - 1 - j), sum);
}

// Groups x width consecutive outputs of a palindromic filter, one fused step
// per pair of mirrored inputs, the groups sharing each broadcast tap; each even
// output goes out beside its odd one.
template <int Groups>
void computeFoldedHalfBandGroups (const float* taps, int length, float centreTap, int centreIndex, const float* window, float* out)
{
    const auto pairs = length / 2;
    Vector sums[(size_t) Groups][4];
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            sums[g][k] = Lanes::zero();
    int j = 0;
    for (; j + 4 <= pairs; j += 4)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            const auto tap = Lanes::broadcast (taps + j + k);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[g][k] = foldedPairStep (sums[g][k], tap, window + width * g, length, j + k);
        }
    for (; j < pairs; ++j)
    {
        const auto tap = Lanes::broadcast (taps + j);
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = foldedPairStep (sums[g][0], tap, window + width * g, length, j);
    }
    if (length % 2 != 0)
    {
        const auto tap = Lanes::broadcast (taps + pairs);
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g)
            sums[g][0] = Lanes::fusedMultiplyAdd (tap, Lanes::load (window + width * g + pairs), sums[g][0]);
    }

#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g)
    {
        const auto even = pairwiseSum<4> (sums[g]);
        const auto odd = centreIndex >= 0 ? Lanes::load (window + width * g + centreIndex) * Lanes::splat (centreTap) : Lanes::zero();
        Lanes::storeInterleaved (even, odd, out + 2 * width * g);
    }
}

int computeFoldedHalfBandWholeGroups (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out)
{
    constexpr int groups = Lanes::halfBandGroups;
    int i = 0;
    for (; i + width * groups <= count; i += width * groups)
        computeFoldedHalfBandGroups<groups> (taps, length, centreTap, centreIndex, signal + i, out + 2 * i);
    for (; i + width <= count; i += width)
        computeFoldedHalfBandGroups<1> (taps, length, centreTap, centreIndex, signal + i, out + 2 * i);
    return i;
}

template <bool Masked>
__attribute__ ((always_inline)) inline Vector loadLanes (const float* p, Lanes::LoadMask mask)
{
    if constexpr (Masked)
        return Lanes::loadMasked (p, mask);
    else
        return Lanes::load (p);
}

// Groups x width consecutive outputs of the folded phases, one per lane. Each
// step loads x[q + 1] and x[n - 1 - q] once for its four fused steps, and the
// groups give independent sums to hide the multiply-add latency. The last
// outputs of a block go through one masked group, whose lanes compute exactly
// what they would in a full one.
template <int Groups, bool Masked>
void computeFoldedGroups (const FirDotProducts::FoldedFourPhases& taps, const float* window, float* out, int count)
{
    const auto n = taps.tapsPerPhase;
    const auto steps = taps.steps();
    const auto run = taps.runLength();
    const auto mask = Lanes::firstLanes (count);

    Vector pairs[2][4][(size_t) Groups];
    for (int r = 0; r < 4; ++r)
    {
        Vector sums[4][(size_t) Groups];
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[s][g] = Lanes::zero();
        const auto begin = r * run;
        const auto end = std::min (steps, begin + run);
        // x[q] of the next step is this step's x[q + 1], kept in a register.
        Vector previous[(size_t) Groups];
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g)
            previous[g] = begin < end ? loadLanes<Masked> (window + width * g + begin, mask) : Lanes::zero();
#pragma GCC unroll 2
        for (int q = begin; q < end; ++q)
        {
            const auto* c = taps.coefficients.data() + 4 * q;
            Vector high[(size_t) Groups], low[(size_t) Groups], pair[(size_t) Groups];
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
            {
                high[g] = loadLanes<Masked> (window + width * g + n - 1 - q, mask);
                low[g] = loadLanes<Masked> (window + width * g + q + 1, mask);
            }
            const auto outer = Lanes::broadcast (c);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
            {
                sums[0][g] = Lanes::fusedMultiplyAdd (outer, previous[g] + high[g], sums[0][g]);
                previous[g] = low[g];
                pair[g] = low[g] + high[g];
            }
            const auto even = Lanes::broadcast (c + 1);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[1][g] = Lanes::fusedMultiplyAdd (even, pair[g], sums[1][g]);
            const auto sum = Lanes::broadcast (c + 2);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[2][g] = Lanes::fusedMultiplyAdd (sum, pair[g], sums[2][g]);
            const auto difference = Lanes::broadcast (c + 3);
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                sums[3][g] = Lanes::fusedMultiplyAdd (difference, low[g] - high[g], sums[3][g]);
        }
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
#pragma GCC unroll 4
            for (int g = 0; g < Groups; ++g)
                pairs[r / 2][s][g] = r % 2 == 0 ? sums[s][g] : pairs[r / 2][s][g] + sums[s][g];
    }
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g)
    {
        Vector folded[4];
#pragma GCC unroll 4
        for (int s = 0; s < 4; ++s)
            folded[s] = pairs[0][s][g] + pairs[1][s][g];
        const Vector phases[4] { folded[0], folded[2] + folded[3], folded[1], folded[2] - folded[3] };
        if constexpr (Masked)
        {
            alignas (64) float results[4 * width];
            Lanes::storeFourInterleaved (phases, results);
            std::copy (results, results + 4 * count, out);
        }
        else
            Lanes::storeFourInterleaved (phases, out + 4 * width * g);
    }
}

void computeFoldedFourPhases (const FirDotProducts::FoldedFourPhases& taps, const float* signal, int count, float* out)
{
    constexpr int groups = Lanes::fourPhaseGroups;
    int i = 0;
    for (; i + width * groups <= count; i += width * groups)
        computeFoldedGroups<groups, false> (taps, signal + i, out + 4 * i, width * groups);
    for (; i + width <= count; i += width)
        computeFoldedGroups<1, false> (taps, signal + i, out + 4 * i, width);
    if (i < count)
        computeFoldedGroups<1, true> (taps, signal + i, out + 4 * i, count - i);
}

// A product the compiler cannot fuse into the sum it feeds (both widths have
// fused multiply-adds): rounded apart, as on the scalar path.
__attribute__ ((always_inline)) inline Vector separateProduct (Vector a, Vector b)
{
    Vector product = a * b;
    __asm__ ("" : "+v"(product));
    return product;
}

int estimatePeaksOfWholeVectors (float* samples, int numSamples, std::array<float, 2>& carry)
{
    auto previous = Lanes::endingWith (carry[0], carry[1]);
    int m = 0;
    for (; m + width <= numSamples; m += width)
    {
        const auto after = Lanes::load (samples + m);
        const auto centre = Lanes::shiftedIn<1> (previous, after);
        const auto before = Lanes::shiftedIn<2> (previous, after);
        auto peak = Lanes::magnitude (centre);
        const auto curvature = before - separateProduct (Lanes::splat (2.0f), centre) + after;
        const auto above = Lanes::both (Lanes::greater (centre, before), Lanes::greater (centre, after));
        const auto below = Lanes::both (Lanes::less (centre, before), Lanes::less (centre, after));
        const auto vertex = Lanes::both (Lanes::either (above, below), Lanes::unequal (curvature, Lanes::zero()));
        if (Lanes::any (vertex))
        {
            const auto difference = before - after;
            const auto offset = Lanes::splat (0.5f) * difference / curvature;
            const auto top = Lanes::magnitude (centre - separateProduct (Lanes::splat (0.25f) * difference, offset));
            peak = Lanes::largerWhere (vertex, peak, top);
        }
        Lanes::store (samples + m, peak);
        previous = after;
    }
    if (m > 0)
        carry = { Lanes::lane (previous, width - 2), Lanes::lane (previous, width - 1) };
    return m;
}
