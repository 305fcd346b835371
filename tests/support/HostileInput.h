#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Endless input signals a host may deliver and the chain must survive.
struct HostileInput
{
    enum Kind
    {
        silence,
        hotNoise,   // full-scale noise driven 12 dB past full scale
        dc,         // full-scale positive DC
        impulses,   // full-scale clicks, one every 1021 samples
        nan,        // quiet noise with NaN samples and NaN runs
        infinities, // quiet noise with +inf and -inf samples
        denormals   // nothing but denormal samples
    };

    static constexpr int numKinds = 7;

    static const char* nameOf (Kind);

    // Writes samples firstSample .. firstSample + numSamples of the signal into every channel.
    static void fill (juce::AudioBuffer<float>&, Kind, juce::int64 firstSample, juce::Random&);
};
