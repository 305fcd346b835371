#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// What every output block owes the host: finite samples, no denormals and, when
// the settings promise it, nothing past full scale.
struct OutputPromise
{
    bool withinFullScale = false;

    // Empty when the block keeps the promise, else where and how it first broke it.
    juce::String firstBreach (const juce::AudioBuffer<float>&) const;
};
