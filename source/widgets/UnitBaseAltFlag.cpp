/*
 * Looks the flag up in the parameter tree's state and lets StateBlock judge the value found.
 */
#include "widgets/UnitBaseAltFlag.h"

#include "processor/StateBlock.h"

bool isUnitBaseAltActive (const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier property ("unitBaseAltActive");
    return parameters.state.hasProperty (property)
           && StateBlock::choosesAlternateTheme (parameters.state.getProperty (property));
}
