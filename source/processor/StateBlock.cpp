#include "StateBlock.h"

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

// The parser keeps a repeated attribute and the value tree keeps both, reading the first: only the
// first stays, so what is checked here is all the state receives.
void keepFirstOfRepeatedAttributes (juce::XmlElement& element)
{
    juce::StringArray names, values;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (names.contains (element.getAttributeName (i)))
            continue;
        names.add (element.getAttributeName (i));
        values.add (element.getAttributeValue (i));
    }
    if (names.size() == element.getNumAttributes())
        return;
    element.removeAllAttributes();
    for (int i = 0; i < names.size(); ++i)
        element.setAttribute (names[i], values[i]);
}

// The value tree decodes "base64:name" into a binary property "name", past any check of "name".
void dropEncodedForm (juce::XmlElement& element, const juce::String& name)
{
    element.removeAttribute ("base64:" + name);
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
        keepFirstOfRepeatedAttributes (*child);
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
                                        (size_t) std::min (length, sizeInBytes - headerBytes));
}

void StateBlock::sanitise (juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters)
{
    keepFirstOfRepeatedAttributes (root);
    root.removeAttribute ("earlyBetaVersion");
    writeUsableValues (root, parameters);
    dropEncodedForm (root, "presetFullPath");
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
