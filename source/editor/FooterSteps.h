#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The footer's arrow buttons: release in steps of 0.1 within 0..10, and the soft-saturation type
// going round A, B, C.
class FooterSteps
{
public:
    FooterSteps() = delete;

    static float releaseDown (float release) noexcept;
    static float releaseUp (float release) noexcept;

    // Writes "release" as one host gesture (a slider set from code begins none); false when the
    // state holds no such parameter.
    static bool writeRelease (juce::AudioProcessorValueTreeState& state, float release);

    static int previousSoftSatType (int index) noexcept { return (index + 2) % 3; }
    static int nextSoftSatType (int index) noexcept { return (index + 1) % 3; }
};
