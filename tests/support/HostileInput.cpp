/*
 * Computes each sample from its kind, its running index and a random source. If each block passes
 * on the next firstSample, the patterns run on across block borders, whereas the noise follows the
 * state of the random generator.
 */
#include "support/HostileInput.h"

#include <limits>

namespace
{
// Maps nextFloat's range of 0 up to 1 onto -amplitude up to amplitude; 0.75 at amplitude 4 gives
// 2.
float noise (juce::Random& random, float amplitude)
{
    return (random.nextFloat() * 2.0f - 1.0f) * amplitude;
}

float sampleOf (HostileInput::Kind kind, juce::int64 index, juce::Random& random)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    switch (kind)
    {
        case HostileInput::silence:    return 0.0f;
        case HostileInput::hotNoise:   return noise (random, 4.0f);
        case HostileInput::dc:         return 1.0f;
        case HostileInput::impulses:   return index % 1021 == 0 ? 1.0f : 0.0f;
        // Single NaNs fall at 0, 97, 194 and so on, and a run of 32 starts at each multiple of
        // 4096, such as 4096 to 4127.
        case HostileInput::nan:        return index % 97 == 0 || index % 4096 < 32 ? std::numeric_limits<float>::quiet_NaN()
                                                                                  : noise (random, 0.5f);
        case HostileInput::infinities: return index % 97 == 0 ? infinity : index % 97 == 48 ? -infinity : noise (random, 0.5f);
        // The smallest normal float is about 1.18e-38, so noise this quiet stays below it. A
        // thread that flushes denormals would get zeros instead.
        case HostileInput::denormals:  return noise (random, 1.0e-39f);
    }
    return 0.0f;
}
} // namespace

const char* HostileInput::nameOf (Kind kind)
{
    switch (kind)
    {
        case silence:    return "silence";
        case hotNoise:   return "hotNoise";
        case dc:         return "dc";
        case impulses:   return "impulses";
        case nan:        return "nan";
        case infinities: return "infinities";
        case denormals:  return "denormals";
    }
    return "unknown";
}

void HostileInput::fill (juce::AudioBuffer<float>& buffer, Kind kind, juce::int64 firstSample, juce::Random& random)
{
    // The index restarts for each channel, so clicks and bad values line up across channels while
    // the noise differs.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = sampleOf (kind, firstSample + i, random);
    }
}
