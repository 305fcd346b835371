#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Reading the block a host keeps with its document: "VC2!", the text's length (little-endian),
// the parameter state's XML on one line, a 0. The block may come from anyone's shared project.
class StateBlock
{
public:
    StateBlock() = delete;

    static constexpr juce::uint32 magic = 0x21324356;
    static constexpr int headerBytes = 8;

    // The document's root, or nothing when the block is too short, has another magic number,
    // stores a length of 0 or less, or holds text the untrusted XML reader refuses. Of the root's
    // attributes only the first of each that the state knows is read (so "earlyBetaVersion",
    // unknown names and encoded "base64:" forms, which the value tree would decode past any check,
    // never reach it).
    static std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);

    // Makes the document safe to become the parameter state: keeps of each child only its first
    // "id" and "value" and none of its own children, gives a parameter's value that is not a finite
    // number the parameter's current value, writes out-of-range values as the parameter will hold
    // them, and drops a "presetFullPath" that is not a file directly inside one of the preset folders.
    static void sanitise (juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters);

    // The "maxOversamplingOfflineOn" attribute read as a flag; nothing when it is absent.
    static std::optional<bool> offlineOversamplingFlag (const juce::XmlElement& root);

    // Whether a restored "unitBaseAltActive" chooses the alternate unit colour.
    static bool choosesAlternateTheme (const juce::var& property);
    // The same choice from the "defaultUnitBaseAltOn" setting, for documents without the property.
    static bool settingChoosesAlternateTheme (const juce::String& setting);

    static bool isFiniteNumberText (const juce::String& text);
    static bool isFileInPresetFolder (const juce::String& path);
};
