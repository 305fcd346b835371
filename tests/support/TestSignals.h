#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Uniform white noise within +-amplitude, the same for the same seed.
inline juce::AudioBuffer<float> noise (int channels, int numSamples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}
