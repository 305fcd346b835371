/*
 * Filters one or two input signals through a shared second-order pre-filter and then through six
 * band filters per side, handling all twelve sections of a sample together in float vectors.
 * setCoefficients spreads the scalar coefficients over the lanes, process carries the filter
 * states from one call to the next, and reset clears those states but keeps the coefficients. The
 * bands run in parallel on the pre-filtered signal, not as a cascade.
 */
#include "BalanceBandSplitter.h"

#include <cmath>

namespace
{
// Section s of the bank filters band s % 6 of side s / 6.
constexpr int bandOf (int section) { return section % BalanceBandSplitter::numBands; }
constexpr int sideOf (int section) { return section / BalanceBandSplitter::numBands; }
} // namespace

void BalanceBandSplitter::setCoefficients (const BiquadCoefficients& preFilter, const std::array<BiquadCoefficients, numBands>& bandCoefficients) noexcept
{
    const auto broadcast = [] (float v) { return Vector { v, v, v, v }; };
    preB0 = broadcast (preFilter.b0);
    preB1 = broadcast (preFilter.b1);
    preB2 = broadcast (preFilter.b2);
    preA1 = broadcast (preFilter.a1);
    preA2 = broadcast (preFilter.a2);
    for (int section = 0; section < numSections; ++section)
    {
        const auto& c = bandCoefficients[(size_t) bandOf (section)];
        // Section 7, for example, is band 1 of the second side and sits in lane 3 of vector 1, so
        // vector 1 holds bands 4 and 5 of the first side next to bands 0 and 1 of the second.
        const auto v = (size_t) (section / lanes);
        const auto lane = section % lanes;
        coefficients.b0[v][lane] = c.b0;
        coefficients.b1[v][lane] = c.b1;
        coefficients.b2[v][lane] = c.b2;
        coefficients.a1[v][lane] = c.a1;
        coefficients.a2[v][lane] = c.a2;
    }
}

void BalanceBandSplitter::reset() noexcept
{
    s1 = {};
    s2 = {};
    preS1 = Vector {};
    preS2 = Vector {};
}

void BalanceBandSplitter::process (const std::array<const float*, numSides>& sides, const std::array<float*, numSections>& bands, int n) noexcept
{
    const auto& c = coefficients;
    auto state1 = s1;
    auto state2 = s2;
    auto pre1 = preS1;
    auto pre2 = preS2;
    const bool bothSides = sides[1] != nullptr;

    for (int i = 0; i < n; ++i)
    {
        // Without a second side, lane 1 runs on a copy of the first; its output is not read and
        // its state is dropped after the loop.
        const Vector in { sides[0][i], bothSides ? sides[1][i] : sides[0][i], 0.0f, 0.0f };
        const auto pre = preB0 * in + pre1;
        pre1 = preB1 * in - preA1 * pre + pre2;
        pre2 = preB2 * in - preA2 * pre;
        const auto left = pre[0];
        const auto right = bothSides ? pre[1] : pre[0];
        std::array<Vector, numVectors> x;
        for (int section = 0; section < numSections; ++section)
            x[(size_t) (section / lanes)][section % lanes] = sideOf (section) == 0 ? left : right;

        std::array<Vector, numVectors> y;
        for (size_t v = 0; v < (size_t) numVectors; ++v)
        {
            // The output comes first because both state updates use it, and state1 must take in
            // state2 before the next line overwrites that.
            y[v] = c.b0[v] * x[v] + state1[v];
            state1[v] = c.b1[v] * x[v] - c.a1[v] * y[v] + state2[v];
            state2[v] = c.b2[v] * x[v] - c.a2[v] * y[v];
        }

        for (int section = 0; section < numSections; ++section)
            bands[(size_t) section][i] = y[(size_t) (section / lanes)][section % lanes];
    }

    s1 = state1;
    s2 = state2;
    preS1[0] = pre1[0];
    preS2[0] = pre2[0];
    if (bothSides)
    {
        preS1[1] = pre1[1];
        preS2[1] = pre2[1];
    }
    flushTinyState (bothSides);
}

// As BalanceBiquad does at the end of every call.
void BalanceBandSplitter::flushTinyState (bool bothSides) noexcept
{
    // By value: a vector's element is not an lvalue a reference can bind to in every compiler.
    const auto flushed = [] (float state) { return std::abs (state) <= 1.0e-8f ? 0.0f : state; };
    for (size_t v = 0; v < (size_t) numVectors; ++v)
        for (int lane = 0; lane < lanes; ++lane)
        {
            s1[v][lane] = flushed (s1[v][lane]);
            s2[v][lane] = flushed (s2[v][lane]);
        }
    for (int side = 0; side < (bothSides ? 2 : 1); ++side)
    {
        preS1[side] = flushed (preS1[side]);
        preS2[side] = flushed (preS2[side]);
    }
}
