#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A change the editor makes from code, sent to the host as one gesture of its own: begin, value, end.
// Hosts record automation and undo by gesture, and no control's attachment begins one for these.
class ParameterGesture
{
public:
    ParameterGesture() = delete;

    static void setNormalised (juce::RangedAudioParameter& parameter, float normalised);
    // The plain value converted (and snapped) through the parameter's range.
    static void setPlain (juce::RangedAudioParameter& parameter, float plain);
    // False, and nothing written, when the state holds no parameter of that ID.
    static bool setPlain (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plain);
};
