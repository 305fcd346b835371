#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

// Shared by the processor's files: how the chain reads its switches and levels, and raises the peaks the displays take.
inline float decibelsToGain (float dB) { return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f; }

inline float gainToDecibels (float gain) { return gain > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (gain)) : -100.0f; }

inline bool isOn (float value) { return value != 0.0f; }
inline bool isAboveHalf (float value) { return value > 0.5f; }

inline void raiseTo (std::atomic<float>& peak, float value)
{
    auto current = peak.load();
    while (value > current && ! peak.compare_exchange_weak (current, value)) {}
}

inline float peakDecibels (const juce::AudioBuffer<float>& buffer, int channel)
{
    return gainToDecibels (buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
}

inline int exponentOf (float exponent) { return (int) exponent; }
