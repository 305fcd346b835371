/*
 * Looks for whole-word matches of terms in a text. Both are lower-cased and unpacked into code
 * points, so a match's neighbours can be indexed directly.
 */
#include "BlockedWordMatcher.h"

namespace
{
std::u32string codePointsOf (const juce::String& text)
{
    std::u32string codePoints;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        codePoints.push_back ((char32_t) p.getAndAdvance());
    return codePoints;
}

bool isWordCharacter (char32_t c)
{
    const auto character = (juce::juce_wchar) c;
    return c == U'_' || juce::CharacterFunctions::isLetter (character) || juce::CharacterFunctions::isDigit (character);
}

// Every occurrence is tried, overlapping ones included, until one stands free.
bool occursFreeStanding (const std::u32string& text, const std::u32string& term)
{
    // Moving on by one character passes over joined matches: for "ab" in "xab ab" the hit at 1 is
    // joined to the x, and the one at 4 stands free.
    for (auto i = text.find (term); i != std::u32string::npos; i = text.find (term, i + 1))
    {
        const auto end = i + term.size();
        const bool joinedBefore = i > 0 && isWordCharacter (text[i - 1]);
        const bool joinedAfter = end < text.size() && isWordCharacter (text[end]);
        if (! joinedBefore && ! joinedAfter)
            return true;
    }
    return false;
}
} // namespace

bool BlockedWordMatcher::containsAny (const juce::String& text, const juce::StringArray& terms)
{
    // Unpacked once, outside the loop, since each term searches the same text.
    const auto lowered = codePointsOf (text.toLowerCase());
    for (const auto& term : terms)
        if (occursFreeStanding (lowered, codePointsOf (term.toLowerCase())))
            return true;
    return false;
}
