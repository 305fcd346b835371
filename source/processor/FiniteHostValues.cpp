/*
 * Listens to the processor's parameters and answers a NaN or infinity by setting that parameter
 * back to the value tree's last accepted value.
 */
#include "FiniteHostValues.h"

#include <cmath>

FiniteHostValues::FiniteHostValues (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // The callback gets only an index, so an entry's position must equal it.
        jassert (ranged != nullptr && ranged->getParameterIndex() == (int) guarded.size());
        guarded.push_back ({ ranged, parameters.getRawParameterValue (ranged->paramID) });
        ranged->addListener (this);
    }
}

FiniteHostValues::~FiniteHostValues()
{
    for (const auto& entry : guarded)
        entry.parameter->removeListener (this);
}

void FiniteHostValues::parameterValueChanged (int parameterIndex, float newValue)
{
    if (std::isfinite (newValue) || ! juce::isPositiveAndBelow (parameterIndex, (int) guarded.size()))
        return;
    const auto& entry = guarded[(size_t) parameterIndex];
    // This calls the listener again, now with a finite value, which returns at once.
    entry.parameter->setValueNotifyingHost (entry.parameter->convertTo0to1 (entry.acceptedValue->load()));
}
