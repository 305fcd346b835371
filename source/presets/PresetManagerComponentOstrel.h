#pragma once

#include <juce_core/juce_core.h>

class PresetManagerComponentOstrel
{
public:
    // True when the text holds a blocked term with no letter, digit or underscore right beside it.
    static bool containsBlockedWords (const juce::String& text);
};
