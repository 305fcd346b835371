/*
 * Both setPlain overloads end in setNormalised, which takes a value from 0 to 1; the one with an
 * ID looks the parameter up first.
 */
#include "ParameterGesture.h"

void ParameterGesture::setNormalised (juce::RangedAudioParameter& parameter, float normalised)
{
    // Begin and end must stay paired around the value.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void ParameterGesture::setPlain (juce::RangedAudioParameter& parameter, float plain)
{
    setNormalised (parameter, parameter.convertTo0to1 (plain));
}

bool ParameterGesture::setPlain (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, float plain)
{
    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return false;
    setPlain (*parameter, plain);
    return true;
}
