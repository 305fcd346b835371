/*
 * Runs a second-order IIR section in transposed direct form II over one or two channels, with the
 * channel count fixed at compile time in the inner loop.
 */
#include "TwoChannelBiquad.h"

#include <algorithm>

void TwoChannelBiquad::setCoefficients (const juce::dsp::IIR::Coefficients<float>& newCoefficients) noexcept
{
    jassert (newCoefficients.getFilterOrder() == 2);
    // In the order b0, b1, b2, a1, a2. The states stay, so a running filter carries on with the
    // new coefficients.
    std::copy_n (newCoefficients.getRawCoefficients(), coefficients.size(), coefficients.begin());
}

void TwoChannelBiquad::process (float* first, float* second, int numSamples) noexcept
{
    if (second != nullptr)
        processChannels<2> ({ first, second }, numSamples);
    else
        processChannels<1> ({ first, nullptr }, numSamples);
}

template <int numChannels>
void TwoChannelBiquad::processChannels (const std::array<float*, 2>& samples, int numSamples) noexcept
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto s = states;
    for (int i = 0; i < numSamples; ++i)
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            auto& [lv1, lv2] = s[c];
            const auto input = samples[c][i];
            const auto output = (input * b0) + lv1;
            samples[c][i] = output;
            // Needs the old lv2, so it comes before lv2's own update.
            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
        }

    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        // The negated test is also true for NaN, so a NaN state is cleared here too.
        for (auto& state : s[c])
            if (! (state < -1.0e-8f || state > 1.0e-8f))
                state = 0.0f;
        states[c] = s[c];
    }
}
