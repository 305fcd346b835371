/*
 * Pins down how blocked words are found in a text and what form the built-in list must have. A
 * table of cases runs through the preset manager's own check, and so against the built-in list,
 * while the overlap test hands the matcher a small list of its own. An occurrence counts only if
 * neither neighbour is a letter, digit or underscore, and case is ignored. What counts as a letter
 * beyond ASCII depends on the process's locale, so one test switches it for its own duration.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "presets/BlockedWordList.h"
#include "presets/BlockedWordMatcher.h"
#include "presets/PresetManagerComponentOstrel.h"

namespace
{
struct Case
{
    const char* text;
    bool blocked;
    const char* why;
};

// The explicit UTF-8 conversion is needed because the cases hold raw multi-byte sequences, which
// the plain juce::String constructor does not accept.
bool blocked (const char* utf8)
{
    return PresetManagerComponentOstrel::containsBlockedWords (juce::String::fromUTF8 (utf8));
}

// The character classes and case mapping follow the process's locale while this lives.
class ScopedCharacterLocale
{
public:
    // A null name only queries the current locale. The result is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    explicit ScopedCharacterLocale (const char* name) : previous (std::setlocale (LC_CTYPE, nullptr))
    {
        // setlocale returns null and changes nothing when the system lacks the locale, so a test
        // has to check applied before relying on it.
        applied = std::setlocale (LC_CTYPE, name) != nullptr;
    }
    ~ScopedCharacterLocale() { std::setlocale (LC_CTYPE, previous.c_str()); }

    bool applied = false;

private:
    const std::string previous;
};
} // namespace

TEST (BlockedWords, MatchingRuleEdgeCases)
{
    // A joined occurrence must not end the search. In "shitshit shit" the matches at 0 and 4 touch
    // letters, and the one at 9 stands free and blocks the text. In "kkkk" the three-letter entry
    // fits at 0 and at 1, each time with another k beside it, so nothing is blocked.
    const Case cases[] = {
        { "", false, "empty text" },
        { "Warm Master", false, "nothing blocked" },
        { "fuck", true, "whole text" },
        { "Fuck-Tone", true, "start of text, hyphen after" },
        { "tone fuck", true, "end of text, space before" },
        { "Dark.Shit", true, "full stop before, end of text" },
        { "(shit)", true, "punctuation on both sides" },
        { "Scunthorpe", false, "letters on both sides" },
        { "shitake", false, "letter after" },
        { "ashit", false, "letter before" },
        { "shit_mix", false, "underscore after" },
        { "mix_shit", false, "underscore before" },
        { "mix2shit", false, "digit before" },
        { "shit2", false, "digit after" },
        { "shitshit shit", true, "a later free-standing occurrence" },
        { "kkkk", false, "overlapping occurrences, each joined" },
        { "kkkk kkk", true, "overlapping occurrences, then a free one" },
        { "FUCK", true, "capitals" },
        { "BuLlShIt", true, "mixed case" },
        { "sh1t", true, "entry with a digit" },
        { "f.u.c.k", true, "entry with full stops" },
        { "w.t.f.", true, "entry with full stops, full stop after" },
        { "f_u_c_k", true, "entry with underscores" },
        { "white power", true, "phrase across its single space" },
        { "WHITE POWER", true, "phrase in capitals" },
        { "white  power", false, "phrase with two spaces" },
        { "white-power", false, "phrase with another separator" },
        { "whitepower", false, "phrase without its space" },
        { "\xf0\x9f\x96\x95", true, "emoji alone" },
        { "mix \xf0\x9f\x96\x95 ", true, "emoji between spaces" },
        { "\xf0\x9f\x96\x95!", true, "emoji before punctuation" },
        { "a\xf0\x9f\x96\x95", false, "emoji after a letter" },
        { "9\xf0\x9f\x96\x95", false, "emoji after a digit" },
        { "\xf0\x9f\x96\x95x", false, "emoji before a letter" },
        { "\xf0\x9f\x96\x95\xf0\x9f\x96\x95", true, "emoji twice: symbols are no word characters" },
        { "maric\xc3\xb3n", true, "accented entry alone" },
        { "maric\xc3\xb3n!", true, "accented entry, punctuation after" },
        { "xmaric\xc3\xb3n", false, "accented entry after a letter" },
        { "maric\xc3\xb3n_", false, "accented entry before an underscore" },
    };

    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ (blocked (c.text), c.blocked) << c.why << ": \"" << c.text << "\"";
}

TEST (BlockedWords, OverlappingOccurrencesAreEachTried)
{
    // In "xa-a-a" the term fits at 1, after the x, and at 3, between a hyphen and the end. The two
    // share the character at 3, so a search that resumed behind the first match would miss the
    // free one.
    const juce::StringArray terms { "a-a" };
    EXPECT_TRUE (BlockedWordMatcher::containsAny ("xa-a-a", terms)) << "the second, overlapping occurrence stands free";
    EXPECT_FALSE (BlockedWordMatcher::containsAny ("xa-a-ax", terms));
    EXPECT_FALSE (BlockedWordMatcher::containsAny ("a-a", {})) << "an empty list blocks nothing";
}

TEST (BlockedWords, NonAsciiCaseAndWordCharactersFollowTheLocale)
{
    // Restored when the test leaves this scope, also when the assertion below returns early.
    ScopedCharacterLocale locale ("C.UTF-8");
    ASSERT_TRUE (locale.applied);

    // Upper-case Ó has to map to the ó of the entry, which takes more than ASCII case folding.
    EXPECT_TRUE (blocked ("MARIC\xc3\x93N"));
    EXPECT_FALSE (blocked ("maric\xc3\xb3n\xc3\xa9")) << "an accented letter after is a word character here";
    // The literal is split because f is a hex digit: written in one piece, the escape \xa9 would
    // swallow it. The line below is split for the same reason.
    EXPECT_FALSE (blocked ("\xc3\xa9" "fuck")) << "so is one before";
    EXPECT_TRUE (blocked ("\xc2\xbf" "fuck?")) << "inverted question mark is punctuation";
}

TEST (BlockedWords, BuiltInListHasTheRequiredForm)
{
    ASSERT_GT (BlockedWordList::numEntries, 50u);
    std::set<juce::String> lowered;
    int phrases = 0, nonAscii = 0;
    for (size_t i = 0; i < BlockedWordList::numEntries; ++i)
    {
        const auto* utf8 = BlockedWordList::entries[i];
        // Checked before the conversion below, which expects valid UTF-8. ASSERT ends the test
        // here, so no later check runs on a broken entry.
        ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (utf8, (int) std::strlen (utf8))) << i;
        const auto entry = juce::String::fromUTF8 (utf8);
        EXPECT_GE (entry.length(), 1) << i;
        // Length counts characters, not bytes: "maricón" is 7, though it takes 8 bytes in UTF-8.
        EXPECT_LE (entry.length(), 31) << utf8;
        EXPECT_EQ (entry, entry.trim()) << utf8;
        // Phrases match their spaces exactly, so an entry with a doubled space would miss the text
        // typed with one.
        EXPECT_FALSE (entry.contains ("  ")) << utf8;
        // insert() reports false in second when the lower-cased form is already there, so entries
        // differing only in case count as duplicates.
        EXPECT_TRUE (lowered.insert (entry.toLowerCase()).second) << "duplicate: " << utf8;
        phrases += entry.containsChar (' ') ? 1 : 0;
        // One byte outside ASCII is enough to count the entry, be it an accented letter or an
        // emoji.
        nonAscii += juce::CharPointer_ASCII::isValidString (utf8, (int) std::strlen (utf8)) ? 0 : 1;
    }
    EXPECT_GT (phrases, 5);
    // An exact count: adding or removing a non-ASCII entry means changing this number too.
    EXPECT_EQ (nonAscii, 2);
}
