/*
 * Filters one or two channels through two cascaded second-order sections and overwrites the
 * samples with the squares. The state carries over between calls, and while it is all +0 a block
 * of +0 returns at once.
 */
#include "KWeightingPair.h"

#include "dsp/BlockPeak.h"

#include <cmath>
#include <cstring>

void KWeightingPair::weightAndSquare (const SecondOrderIIRFilter::Coefficients& p, const SecondOrderIIRFilter::Coefficients& r,
                                      float* left, float* right, int numSamples) noexcept
{
    // +0 into filters holding +0 gives +0 squares and leaves +0 states, as the
    // sums do: each starts from +0 and adds or takes away zeros.
    if (isClear() && BlockPeak::allPositiveZero (left, numSamples)
        && (right == nullptr || BlockPeak::allPositiveZero (right, numSamples)))
        return;
    const auto both = [] (double value) { return Pair { value, value }; };
    const Pair pb0 = both (p.b0), pb1 = both (p.b1), pb2 = both (p.b2), pa1 = both (p.a1), pa2 = both (p.a2);
    const Pair rb0 = both (r.b0), rb1 = both (r.b1), rb2 = both (r.b2), ra1 = both (r.a1), ra2 = both (r.a2);
    auto pre1 = state.pre1, pre2 = state.pre2, rlb1 = state.rlb1, rlb2 = state.rlb2;

    for (int i = 0; i < numSamples; ++i)
    {
        // Without a right channel the second lane is fed +0, so a clear lane stays clear and
        // isClear can still hold for mono.
        const Pair x { (double) left[i], right != nullptr ? (double) right[i] : 0.0 };
        const auto preW = x - pa1 * pre1 - pa2 * pre2;
        const auto preY = pb0 * preW + pb1 * pre1 + pb2 * pre2;
        pre2 = pre1;
        pre1 = preW;
        const auto rlbW = preY - ra1 * rlb1 - ra2 * rlb2;
        const auto y = rb0 * rlbW + rb1 * rlb1 + rb2 * rlb2;
        rlb2 = rlb1;
        rlb1 = rlbW;

        // The magnitude is compared before squaring: 1e-8 gives 0, 2e-8 gives 4e-16. A NaN fails
        // the comparison and gives 0 too.
        left[i] = std::abs (y[0]) > squareFloor ? (float) (y[0] * y[0]) : 0.0f;
        if (right != nullptr)
            right[i] = std::abs (y[1]) > squareFloor ? (float) (y[1] * y[1]) : 0.0f;
    }

    state = { pre1, pre2, rlb1, rlb2 };
}

bool KWeightingPair::isClear() const noexcept
{
    // Comparing bytes tells -0 from +0, which a comparison of values would not.
    static const State clear {};
    return std::memcmp (&state, &clear, sizeof (State)) == 0;
}
