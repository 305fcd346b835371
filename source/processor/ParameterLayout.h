#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twenty host parameters, in the order hosts see them.
namespace ParameterLayout
{
juce::AudioProcessorValueTreeState::ParameterLayout create();

// Default oversampling choice: 4x on ARM machines, 2x elsewhere.
int defaultOversamplingIndex (bool hasNeon, const juce::String& cpuBrand);

int defaultOversamplingIndexForThisMachine();
}
