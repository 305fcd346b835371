#include "PresetManagerComponentOstrel.h"

#include "presets/BlockedWordList.h"
#include "presets/BlockedWordMatcher.h"

namespace
{
juce::StringArray loadBlockedWords()
{
    juce::StringArray words;
    for (size_t i = 0; i < BlockedWordList::numEntries; ++i)
        words.add (juce::String::fromUTF8 (BlockedWordList::entries[i]));
    return words;
}
} // namespace

bool PresetManagerComponentOstrel::containsBlockedWords (const juce::String& text)
{
    static const juce::StringArray blockedWords = loadBlockedWords();
    return BlockedWordMatcher::containsAny (text, blockedWords);
}
