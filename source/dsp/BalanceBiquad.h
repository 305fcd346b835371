#pragma once

#include <cmath>

// Normalised second-order coefficients (a0 = 1).
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // In the order b0, b1, b2, a1, a2.
    float get (int index) const noexcept
    {
        const float values[] { b0, b1, b2, a1, a2 };
        return values[index];
    }
};

// Transposed direct form II section reading coefficients it does not own,
// so that the left and right filter of a band share one set that is updated
// in place.
class BalanceBiquad
{
public:
    void setCoefficients (const BiquadCoefficients& shared) noexcept { coefficients = &shared; }

    float processSample (float x) noexcept
    {
        const auto& c = *coefficients;
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void process (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = processSample (samples[i]);
        flushTinyState();
    }

    // Keeps decaying states from turning into denormals.
    void flushTinyState() noexcept
    {
        if (std::abs (s1) <= 1.0e-8f) s1 = 0.0f;
        if (std::abs (s2) <= 1.0e-8f) s2 = 0.0f;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

private:
    const BiquadCoefficients* coefficients = &passThrough;
    float s1 = 0.0f, s2 = 0.0f;

    static constexpr BiquadCoefficients passThrough {};
};
