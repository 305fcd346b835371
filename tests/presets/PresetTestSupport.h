/*
 * Reads and writes the processor's parameters by ID for the preset tests. Plain values pass
 * through each parameter's own range, while the map of all values stays normalised from 0 to 1, so
 * two snapshots can be compared directly.
 */
#pragma once

#include "processor/PluginProcessor.h"

/* The ID must exist, since the result is a reference and the assertion only acts in debug builds. */
inline juce::RangedAudioParameter& parameterOf (VorlaneAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

inline void setPlainValue (VorlaneAudioProcessor& processor, const juce::String& id, float plain)
{
    auto& parameter = parameterOf (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

inline float plainValueOf (VorlaneAudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

inline juce::StringArray parameterIdsOf (VorlaneAudioProcessor& processor)
{
    juce::StringArray ids;
    /* Parameters without a range type carry no usable ID here and are left out. */
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);
    return ids;
}

inline std::map<juce::String, float> normalisedValuesOf (VorlaneAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (const auto& id : parameterIdsOf (processor))
        values[id] = parameterOf (processor, id).getValue();
    return values;
}
