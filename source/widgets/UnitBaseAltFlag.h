#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The colour-theme flag as the displays first read it: the state property "unitBaseAltActive",
// absent meaning the default theme. The owner replaces it with its own rule, which also reads a setting.
bool isUnitBaseAltActive (const juce::AudioProcessorValueTreeState& parameters);
