#pragma once

#include <juce_core/juce_core.h>

// Finds a term standing on its own in a text, ignoring case.
class BlockedWordMatcher
{
public:
    BlockedWordMatcher() = delete;

    // True when some term occurs in the text with no letter, digit or underscore directly before or
    // after it; positions count characters, and case folds through the platform's lower-case mapping.
    static bool containsAny (const juce::String& text, const juce::StringArray& terms);
};
