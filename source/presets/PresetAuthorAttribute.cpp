/*
 * Edits the author in the document's text instead of writing the parsed tree out again. A small
 * scanner walks to the root's start tag and notes character positions, withAuthor splices the
 * escaped author in there, and the result is parsed once more before it is handed back.
 */
#include "PresetAuthorAttribute.h"

#include "presets/UntrustedXmlFile.h"

#include <cstring>

namespace
{
using Pointer = juce::String::CharPointerType;

bool isSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameEnd (juce::juce_wchar c)
{
    // The terminating zero counts as an end, so the name loops stop on a text that breaks off.
    return c == 0 || isSpace (c) || c == '=' || c == '>' || c == '/';
}

void skipSpaces (Pointer& p)
{
    while (isSpace (*p))
        ++p;
}

bool startsWith (Pointer p, const char* text)
{
    return p.compareUpTo (juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
}

// Past the end marker, or false when the text ends first.
bool skipPast (Pointer& p, const char* endMarker)
{
    const auto at = p.indexOf (juce::CharPointer_ASCII (endMarker));
    if (at < 0)
        return false;
    // indexOf and += both count characters, not bytes, so text beyond ASCII inside a comment does
    // not shift the position.
    p += at + (int) std::strlen (endMarker);
    return true;
}

// The declaration, comments and processing instructions before the root.
bool skipProlog (Pointer& p)
{
    for (;;)
    {
        skipSpaces (p);
        if (startsWith (p, "<?"))
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (startsWith (p, "<!--"))
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else
            return *p == '<';
    }
}

// Both kinds of quote are escaped because the value may land between either kind. Control
// characters become numeric references, a newline for instance &#10;, as a raw one could be read
// back as a space.
juce::String escaped (const juce::String& value)
{
    juce::String out;
    for (auto p = value.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '&')
            out << "&amp;";
        else if (c == '<')
            out << "&lt;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '\'')
            out << "&apos;";
        else if (c < 0x20)
            out << "&#" << (int) c << ";";
        else
            out << juce::String::charToString (c);
    }
    return out;
}

// Where, in characters from the start, the root's tag name ends and the first "Author" value lies.
struct RootStartTag
{
    int nameEnd = -1;
    int authorStart = -1, authorEnd = -1;
};

std::optional<RootStartTag> findRootStartTag (const juce::String& document)
{
    const auto start = document.getCharPointer();
    auto p = start;
    if (! skipProlog (p))
        return std::nullopt;
    ++p;
    while (! isNameEnd (*p))
        ++p;

    RootStartTag tag;
    // Positions are in characters because replaceSection counts that way. For <PRESET Author="Bo">
    // nameEnd is 7, authorStart 16 and authorEnd 18, the end being exclusive.
    tag.nameEnd = (int) start.lengthUpTo (p);
    for (;;)
    {
        skipSpaces (p);
        if (*p == '>' || startsWith (p, "/>"))
            return tag;
        const auto nameStart = p;
        while (! isNameEnd (*p))
            ++p;
        const auto name = juce::String (nameStart, p);
        skipSpaces (p);
        // Also ends the scan at the end of the text or at a stray slash, where the name comes out
        // empty.
        if (name.isEmpty() || *p != '=')
            return std::nullopt;
        ++p;
        skipSpaces (p);
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return std::nullopt;
        const auto valueStart = ++p;
        // Only the opening quote's own kind ends the value, so a > or the other quote inside it is
        // passed over.
        while (*p != quote)
        {
            if (p.isEmpty())
                return std::nullopt;
            ++p;
        }
        if (name == "Author" && tag.authorStart < 0)
        {
            tag.authorStart = (int) start.lengthUpTo (valueStart);
            tag.authorEnd = (int) start.lengthUpTo (p);
        }
        ++p;
    }
}
} // namespace

std::optional<juce::String> PresetAuthorAttribute::withAuthor (const juce::String& document, const juce::String& author)
{
    const auto tag = findRootStartTag (document);
    if (! tag)
        return std::nullopt;

    const auto edited = tag->authorStart >= 0
                            ? document.replaceSection (tag->authorStart, tag->authorEnd - tag->authorStart, escaped (author))
                            : document.replaceSection (tag->nameEnd, 0, " Author=\"" + escaped (author) + "\"");

    const auto check = edited.toUTF8();
    // sizeInBytes includes the terminating zero, hence the 1 taken off.
    const auto root = UntrustedXmlFile::parseText (check.getAddress(), check.sizeInBytes() - 1);
    if (root == nullptr || root->getStringAttribute ("Author") != author)
        return std::nullopt;
    return edited;
}
