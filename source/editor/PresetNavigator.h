#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class VorlaneAudioProcessor;

// The preset header's knowledge: which preset is current, who made it, and the previous and next
// steps through every preset in the order the browser lists them. The list is built anew on every
// call, so presets added or removed on disk between two clicks count. Message thread only.
class PresetNavigator
{
public:
    static constexpr const char* freshStartName = "Fresh Start";

    explicit PresetNavigator (VorlaneAudioProcessor& processorToUse);

    // Every folder's presets in display order, folder after folder.
    static juce::Array<juce::File> getAllPresetsInOrder();

    // The preset named by "presetFullPath", else the first of the name "presetName"; -1 when neither is listed.
    int findCurrentPresetIndex (const juce::Array<juce::File>& presets) const;

    // Loads the next (or previous) preset, wrapping around; a file that fails to load is passed over,
    // each file tried at most once. The loaded file, or nothing when none loaded (the name then stays).
    std::optional<juce::File> navigateToNextPreset();
    std::optional<juce::File> navigateToPrevPreset();

    juce::String currentPresetName() const;
    // The name label: the name, with "*" when modified.
    juce::String nameLabelText (bool modified) const;
    // The author label: "By " and the author, or empty.
    juce::String authorLabelText() const;
    juce::String findCurrentPresetAuthor() const;

private:
    enum class Direction
    {
        previous,
        next
    };

    std::optional<juce::File> navigate (Direction direction);
    juce::String currentPresetFullPath() const;
    // A "presetFullPath" we may open: a preset file directly inside a preset folder, nothing else.
    std::optional<juce::File> trustedCurrentPresetFile() const;

    VorlaneAudioProcessor& processor;
};
