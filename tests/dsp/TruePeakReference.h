/*
 * Turns a whole buffer into one linear peak value across its channels, for tests to hold a
 * detector's reading against.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Independent true-peak reference: each channel upsampled 16 times by libsoxr
// at very high quality, then the largest absolute sample.
inline float referenceTruePeak (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    constexpr int factor = 16;
    const auto length = (size_t) buffer.getNumSamples();
    std::vector<float> upsampled (length * factor);
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // soxr reports how many samples it really wrote, which may be fewer than the vector holds,
        // so only those are searched.
        size_t done = 0;
        const auto error = soxr_oneshot (sampleRate, sampleRate * factor, 1, buffer.getReadPointer (ch), length, nullptr,
                                         upsampled.data(), upsampled.size(), &done, &io, &quality, nullptr);
        // NaN fails ordinary comparisons, so a resampling error cannot pass as a quiet signal.
        if (error != nullptr)
            return std::numeric_limits<float>::quiet_NaN();
        for (size_t i = 0; i < done; ++i)
            peak = std::max (peak, std::abs (upsampled[i]));
    }
    return peak;
}
