#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A deterministic, music-like stereo mix (kick, bass, chords, hats) for
// rendering when no file is given.
juce::AudioBuffer<float> makeTestMix (double sampleRate, double seconds);
