/*
 * Splits two input signals into six bands each by running twelve second-order filters in step,
 * packed four to a vector. Coefficients are spread over the lanes once, then process feeds each
 * sample to the twelve sections and scatters the results to twelve outputs. The filter state
 * carries over from one call to the next until reset clears it.
 */
#include "BalanceBandSplitter.h"

#include <cmath>

namespace
{
// Section s of the bank filters band s % 6 of side s / 6.
constexpr int bandOf (int section) { return section % BalanceBandSplitter::numBands; }
constexpr int sideOf (int section) { return section / BalanceBandSplitter::numBands; }
} // namespace

void BalanceBandSplitter::setCoefficients (const std::array<BiquadCoefficients, numBands>& bandCoefficients) noexcept
{
    for (int section = 0; section < numSections; ++section)
    {
        // Section 7, for example, is band 1 of side 1 and lives in vector 1, lane 3. The values
        // are copied, so a later change to the source needs another call.
        const auto& c = bandCoefficients[(size_t) bandOf (section)];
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
}

void BalanceBandSplitter::process (const std::array<const float*, numSides>& sides, const std::array<float*, numSections>& bands, int n) noexcept
{
    const auto& c = coefficients;
    auto state1 = s1;
    auto state2 = s2;

    for (int i = 0; i < n; ++i)
    {
        const auto left = sides[0][i];
        const auto right = sides[1][i];
        std::array<Vector, numVectors> x;
        for (int section = 0; section < numSections; ++section)
            x[(size_t) (section / lanes)][section % lanes] = sideOf (section) == 0 ? left : right;

        std::array<Vector, numVectors> y;
        for (size_t v = 0; v < (size_t) numVectors; ++v)
        {
            // The order matters: state1 needs the new output and the previous state2, which the
            // line after it replaces.
            y[v] = c.b0[v] * x[v] + state1[v];
            state1[v] = c.b1[v] * x[v] - c.a1[v] * y[v] + state2[v];
            state2[v] = c.b2[v] * x[v] - c.a2[v] * y[v];
        }

        for (int section = 0; section < numSections; ++section)
            bands[(size_t) section][i] = y[(size_t) (section / lanes)][section % lanes];
    }

    // The loop works on local copies, so the state has to be stored before the flush, which acts
    // on the members.
    s1 = state1;
    s2 = state2;
    flushTinyState();
}

// As BalanceBiquad does at the end of every call.
void BalanceBandSplitter::flushTinyState() noexcept
{
    for (size_t v = 0; v < (size_t) numVectors; ++v)
        for (int lane = 0; lane < lanes; ++lane)
        {
            if (std::abs (s1[v][lane]) <= 1.0e-8f) s1[v][lane] = 0.0f;
            if (std::abs (s2[v][lane]) <= 1.0e-8f) s2[v][lane] = 0.0f;
        }
}
