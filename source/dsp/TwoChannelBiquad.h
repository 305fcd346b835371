#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

// The framework's second-order IIR filter for one or two channels in one loop,
// so that the two channels' recursions overlap: each channel computes what a
// juce::dsp::IIR::Filter<float> with the same coefficients computes, in the
// same order of operations, its states snapped to zero at the end of every
// call as that filter snaps them.
class TwoChannelBiquad
{
public:
    // Takes the five normalised coefficients of a second-order set.
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept;
    void reset() noexcept { states = {}; }

    // In place; second null for one channel.
    void process (float* first, float* second, int numSamples) noexcept;

private:
    template <int numChannels>
    void processChannels (const std::array<float*, 2>& samples, int numSamples) noexcept;

    std::array<float, 5> coefficients {};
    std::array<std::array<float, 2>, 2> states {};
};
