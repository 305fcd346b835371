#include "StateBlock.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "presets/PresetManagerOstrel.h"
#include "presets/UntrustedXmlFile.h"

namespace
{
bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

int skipDigits (juce::String::CharPointerType& p)
{
    int digits = 0;
    for (; isAsciiDigit (*p); ++p)
        ++digits;
    return digits;
}

bool skipExponent (juce::String::CharPointerType& p)
{
    if (*p != 'e' && *p != 'E')
        return true;
    ++p;
    if (*p == '+' || *p == '-')
        ++p;
    return skipDigits (p) > 0;
}

bool hasDotComponent (const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens (path, "/", {});
    return parts.contains ("..") || parts.contains (".");
}

// The root's attributes that the processor, the presets and the editor keep in the state.
bool isKnownRootAttribute (std::string_view name)
{
    static constexpr std::array<std::string_view, 7> names { "pluginVersion", "pluginVersionCode", "maxOversamplingOfflineOn",
                                                             "presetName", "presetFullPath", "Author", "unitBaseAltActive" };
    return std::find (names.begin(), names.end(), name) != names.end();
}

bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipSpace (std::string_view text, size_t i)
{
    while (i < text.size() && isXmlSpace (text[i]))
        ++i;
    return i;
}

bool endsName (char c)
{
    return isXmlSpace (c) || c == '=' || c == '>' || c == '/';
}

bool isCharacterReference (std::string_view entity)
{
    if (entity.size() < 2 || entity[0] != '#')
        return false;
    const bool hex = entity[1] == 'x';
    const auto digits = entity.substr (hex ? 2 : 1);
    return ! digits.empty() && std::all_of (digits.begin(), digits.end(), [hex] (char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

// The framework's writer escapes '&' as a named entity or a character reference; its parser reads
// any other '&' up to the next ';', past the end of the value and into the elements after it.
bool holdsOnlyWrittenEntities (std::string_view value)
{
    static constexpr std::array<std::string_view, 5> named { "amp", "lt", "gt", "quot", "apos" };
    for (auto amp = value.find ('&'); amp != std::string_view::npos; amp = value.find ('&', amp + 1))
    {
        const auto end = value.find (';', amp);
        if (end == std::string_view::npos)
            return false;
        const auto entity = value.substr (amp + 1, end - amp - 1);
        if (std::find (named.begin(), named.end(), entity) == named.end() && ! isCharacterReference (entity))
            return false;
    }
    return true;
}

// Where the root's start tag begins, past the declaration, processing instructions, comments and
// blanks; npos when the prolog holds anything else.
size_t rootStart (std::string_view text)
{
    size_t i = 0;
    for (;;)
    {
        i = skipSpace (text, i);
        const auto closing = text.compare (i, 2, "<?") == 0 ? "?>" : (text.compare (i, 4, "<!--") == 0 ? "-->" : nullptr);
        if (closing == nullptr)
            break;
        const auto end = text.find (closing, i + 2);
        if (end == std::string_view::npos)
            return std::string_view::npos;
        i = end + std::char_traits<char>::length (closing);
    }
    const bool opensElement = i + 1 < text.size() && text[i] == '<' && text[i + 1] != '!' && text[i + 1] != '?';
    return opensElement ? i : std::string_view::npos;
}

// The text with only the first of each known attribute left in the root's start tag, the others
// dropped before the parser sees them: it keeps every attribute name in one sorted list, which a
// block of tens of thousands of names would take seconds to fill. Nothing when the start tag is
// not one the framework's writer makes, so no attribute reaches the state unseen.
std::string withKnownRootAttributesOnly (std::string_view text)
{
    const auto start = rootStart (text);
    if (start == std::string_view::npos)
        return {};

    size_t i = start + 1;
    while (i < text.size() && ! endsName (text[i]))
        ++i;
    std::string kept (text.substr (0, i));
    std::unordered_set<std::string_view> seen;
    for (i = skipSpace (text, i); i < text.size() && text[i] != '>' && text[i] != '/'; i = skipSpace (text, i))
    {
        const auto nameStart = i;
        while (i < text.size() && ! endsName (text[i]))
            ++i;
        const auto name = text.substr (nameStart, i - nameStart);
        i = skipSpace (text, i);
        if (name.empty() || i >= text.size() || text[i] != '=')
            return {};
        i = skipSpace (text, i + 1);
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return {};
        const auto valueEnd = text.find (text[i], i + 1);
        if (valueEnd == std::string_view::npos)
            return {};
        const auto value = text.substr (i + 1, valueEnd - i - 1);
        i = valueEnd + 1;
        if (! isKnownRootAttribute (name) || ! seen.insert (name).second)
            continue;
        if (! holdsOnlyWrittenEntities (value))
            return {};
        kept.append (" ").append (text.substr (nameStart, i - nameStart));
    }
    return kept.append (text.substr (std::min (i, text.size())));
}

// All the parameter state reads of a parameter's element.
const std::unordered_set<juce::String>& knownParameterAttributes()
{
    static const std::unordered_set<juce::String> names { "id", "value" };
    return names;
}

// Keeps the first of each known attribute and drops every other, in one pass: the parser keeps a
// repeated attribute and the value tree keeps both, reading the first, and it takes time that grows
// with the square of an element's attributes.
void keepFirstOfKnownAttributes (juce::XmlElement& element, const std::unordered_set<juce::String>& known)
{
    std::vector<std::pair<juce::String, juce::String>> kept;
    std::unordered_set<juce::String> seen;
    // Attributes are taken from the head of the element's list, where reaching and removing them is at once.
    for (juce::String name = element.getAttributeName (0); name.isNotEmpty(); name = element.getAttributeName (0))
    {
        if (known.count (name) != 0 && seen.insert (name).second)
            kept.emplace_back (name, element.getAttributeValue (0));
        element.removeAttribute (name);
    }
    for (const auto& [name, value] : kept)
        element.setAttribute (name, value);
}

// A finite value as the parameter will hold it; the parameter's current value otherwise.
float usableValue (const juce::String& text, const juce::RangedAudioParameter& parameter)
{
    if (! StateBlock::isFiniteNumberText (text))
        return parameter.convertFrom0to1 (parameter.getValue());
    return parameter.convertFrom0to1 (parameter.convertTo0to1 ((float) text.getDoubleValue()));
}

// The parameter state takes a parameter's value from any direct child carrying its id. Values are
// written as the parameter holds them, so the state's text never disagrees with the parameter.
void writeUsableValues (juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* child : root.getChildIterator())
    {
        keepFirstOfKnownAttributes (*child, knownParameterAttributes());
        child->deleteAllChildElements();
        if (! child->hasAttribute ("value"))
            continue;
        const auto text = child->getStringAttribute ("value");
        if (auto* parameter = parameters.getParameter (child->getStringAttribute ("id")))
        {
            const auto value = usableValue (text, *parameter);
            if (! StateBlock::isFiniteNumberText (text) || (float) text.getDoubleValue() != value)
                child->setAttribute ("value", value);
        }
        else if (! StateBlock::isFiniteNumberText (text))
            child->removeAttribute ("value");
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> StateBlock::parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;

    return UntrustedXmlFile::parseText (juce::addBytesToPointer (data, headerBytes),
                                        (size_t) std::min (length, sizeInBytes - headerBytes), withKnownRootAttributesOnly);
}

void StateBlock::sanitise (juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters)
{
    writeUsableValues (root, parameters);
    if (root.hasAttribute ("presetFullPath") && ! isFileInPresetFolder (root.getStringAttribute ("presetFullPath")))
        root.removeAttribute ("presetFullPath");
}

std::optional<bool> StateBlock::offlineOversamplingFlag (const juce::XmlElement& root)
{
    if (! root.hasAttribute ("maxOversamplingOfflineOn"))
        return {};
    const auto first = root.getStringAttribute ("maxOversamplingOfflineOn").trimStart()[0];
    return juce::String ("1tTyY").containsChar (first) && first != 0;
}

// A decimal number as the framework writes it, finite also as a float: the framework's own
// reading takes "nan", "inf" and overflowing exponents.
bool StateBlock::isFiniteNumberText (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    auto digits = skipDigits (p);
    if (*p == '.')
        digits += skipDigits (++p);
    if (digits == 0 || ! skipExponent (p) || ! p.isEmpty())
        return false;
    const auto value = trimmed.getDoubleValue();
    return std::isfinite (value) && std::isfinite ((float) value);
}

// The preset code reads, renames and deletes the file this names, so it must be one of its own.
bool StateBlock::isFileInPresetFolder (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || hasDotComponent (path))
        return false;
    const auto parent = juce::File (path).getParentDirectory();
    for (const auto& folder : PresetManagerOstrel::getPresetSubfolders())
        if (folder == parent)
            return true;
    return false;
}

bool StateBlock::choosesAlternateTheme (const juce::var& property)
{
    if (property.isBool())
        return (bool) property;
    if (property.isInt() || property.isInt64())
        return (juce::int64) property != 0;
    if (property.isString())
    {
        const auto text = property.toString();
        return text.equalsIgnoreCase ("true") || text.getLargeIntValue() != 0;
    }
    return false;
}

bool StateBlock::settingChoosesAlternateTheme (const juce::String& setting)
{
    return setting.equalsIgnoreCase ("true") || setting == "1";
}
