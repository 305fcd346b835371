#include "UntrustedXmlFile.h"

#include <cstring>

#include "services/UntrustedFile.h"

namespace
{
bool declaresDocumentTypeOrEntity (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

// The framework's parser never ends on a processing instruction followed by text inside an
// element: it skips the instruction as white space, then steps back onto it for the text.
bool hasProcessingInstructionInsideTheRoot (const juce::String& text)
{
    auto p = text.getCharPointer();
    for (; ! p.isEmpty(); ++p)
        if (*p == '<' && p[1] != '?' && p[1] != '!')
            break;
    return ! p.isEmpty() && p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;
}

bool hasTooManyTags (const juce::String& text)
{
    int openings = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++openings > UntrustedXmlFile::maxTagOpenings)
            return true;
    return false;
}

// Sequence length of a UTF-8 lead byte, 0 for one that never starts a well-formed sequence.
int sequenceLength (unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

// Allowed range of the byte after the lead: excludes overlong forms, surrogates and code points
// past U+10FFFF, which the framework's own check lets through and then reads differently each time.
bool secondByteFits (unsigned char lead, unsigned char second)
{
    const unsigned char low = lead == 0xe0 ? 0xa0 : (lead == 0xf0 ? 0x90 : 0x80);
    const unsigned char high = lead == 0xed ? 0x9f : (lead == 0xf4 ? 0x8f : 0xbf);
    return second >= low && second <= high;
}

bool isStrictUtf8 (const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (size_t i = 0; i < size;)
    {
        const int length = sequenceLength (bytes[i]);
        if (length == 0 || i + (size_t) length > size)
            return false;
        if (length > 1 && ! secondByteFits (bytes[i], bytes[i + 1]))
            return false;
        for (int k = 2; k < length; ++k)
            if ((bytes[i + (size_t) k] & 0xc0) != 0x80)
                return false;
        i += (size_t) length;
    }
    return true;
}

// The bytes as text when they are UTF-8, without a byte order mark.
std::optional<juce::String> utf8Text (const char* bytes, size_t size)
{
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }
    if (! isStrictUtf8 (bytes, size))
        return {};
    return juce::String::fromUTF8 (bytes, (int) size);
}

} // namespace

// The file's bytes as text when it is a regular file of at most the cap, in UTF-8.
std::optional<juce::String> UntrustedXmlFile::readText (const juce::File& file)
{
    const auto data = UntrustedFile::read (file, UntrustedXmlFile::maxFileBytes);
    if (! data)
        return {};
    return utf8Text (static_cast<const char*> (data->getData()), data->getSize());
}

namespace
{

juce::String filteredText (const juce::String& text, const UntrustedXmlFile::TextFilter& filter)
{
    const auto filtered = filter (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    return juce::String::fromUTF8 (filtered.data(), (int) filtered.size());
}

std::unique_ptr<juce::XmlElement> parseCheckedText (const std::optional<juce::String>& text,
                                                    const UntrustedXmlFile::TextFilter& beforeParsing = {})
{
    if (! text || declaresDocumentTypeOrEntity (*text) || hasTooManyTags (*text) || hasProcessingInstructionInsideTheRoot (*text))
        return nullptr;
    // JUCE's parser gives an element without an error for a text cut inside its root's opening tag;
    // every complete document ends with a '>'.
    if (! text->trimEnd().endsWithChar ('>'))
        return nullptr;

    const auto parsedText = beforeParsing ? filteredText (*text, beforeParsing) : *text;
    // Parsing from text gives the parser no way to open other files.
    juce::XmlDocument document (parsedText);
    return document.getDocumentElement();
}
} // namespace

std::unique_ptr<juce::XmlElement> UntrustedXmlFile::parse (const juce::File& file)
{
    return parseCheckedText (readText (file));
}

std::unique_ptr<juce::XmlElement> UntrustedXmlFile::parseText (const void* data, size_t sizeInBytes,
                                                               const TextFilter& beforeParsing)
{
    if (data == nullptr)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, sizeInBytes));
    const auto size = end != nullptr ? (size_t) (end - bytes) : sizeInBytes;
    if (size > maxFileBytes)
        return nullptr;
    return parseCheckedText (utf8Text (bytes, size), beforeParsing);
}
