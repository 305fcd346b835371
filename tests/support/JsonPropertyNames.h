#pragma once

#include <juce_core/juce_core.h>

// The property names of a JSON object in their written order; empty for anything else.
inline juce::StringArray namesOf (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add (property.name.toString());
    return names;
}
