#pragma once

#include <array>

// The weight stage's linear-phase band-pass responses, one per supported base
// rate: symmetric, odd length, latency (length - 1) / 2. The taps are
// generated at build time by tools/WeightFilterDesign.cpp.
struct WeightImpulseResponse
{
    double sampleRate;
    int length;
    const float* taps;
};

const std::array<WeightImpulseResponse, 6>& weightImpulseResponses();
