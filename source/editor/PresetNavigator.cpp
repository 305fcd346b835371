/*
 * Finds the current preset from two properties of the parameter state, its path and its name, and
 * steps through the list of preset files from there. Both directions share navigate, which loads
 * files until one succeeds and then records its name. The label texts are derived from the same
 * properties, and the author is read from the preset file itself.
 */
#include "PresetNavigator.h"

#include "presets/PresetManagerOstrel.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"

namespace
{
const juce::Identifier presetNameProperty ("presetName");
const juce::Identifier presetFullPathProperty ("presetFullPath");

// The match is exact and case-sensitive; of several files with one name the first in list order
// wins.
int indexOfName (const juce::Array<juce::File>& presets, const juce::String& name)
{
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).getFileNameWithoutExtension() == name)
            return i;
    return -1;
}
} // namespace

PresetNavigator::PresetNavigator (VorlaneAudioProcessor& processorToUse) : processor (processorToUse) {}

juce::Array<juce::File> PresetNavigator::getAllPresetsInOrder()
{
    juce::Array<juce::File> all;
    for (const auto& folder : PresetManagerOstrel::getPresetSubfolders())
    {
        auto files = PresetManagerOstrel::getPresetFiles (folder);
        // Sorting is per folder, so the order of the folders themselves is that of
        // getPresetSubfolders.
        PresetManagerOstrel::sortPresetFilesForDisplay (files, folder);
        all.addArray (files);
    }
    return all;
}

int PresetNavigator::findCurrentPresetIndex (const juce::Array<juce::File>& presets) const
{
    const auto path = currentPresetFullPath();
    // The path goes first because presets in different folders can share a name; a path that is
    // not listed falls through to the name.
    if (path.isNotEmpty())
        for (int i = 0; i < presets.size(); ++i)
            if (presets.getReference (i).getFullPathName() == path)
                return i;
    return indexOfName (presets, currentPresetName());
}

std::optional<juce::File> PresetNavigator::navigateToNextPreset()
{
    return navigate (Direction::next);
}

std::optional<juce::File> PresetNavigator::navigateToPrevPreset()
{
    return navigate (Direction::previous);
}

std::optional<juce::File> PresetNavigator::navigate (Direction direction)
{
    const auto presets = getAllPresetsInOrder();
    const int n = presets.size();
    if (n == 0)
        return std::nullopt;

    const int current = findCurrentPresetIndex (presets);
    // With no current preset (-1), next starts at the first file and previous at the last.
    int target = direction == Direction::next ? (current + 1) % n : (current <= 0 ? n - 1 : current - 1);
    // Adding n - 1 modulo n steps back without going negative: with 5 files, 4 is followed by (4 +
    // 4) % 5 = 3.
    const int step = direction == Direction::next ? 1 : n - 1;
    // A broken file must not become the current preset: ">" would then start from the old file
    // again and retry the broken one for ever.
    for (int tried = 0; tried < n; ++tried, target = (target + step) % n)
    {
        const auto& file = presets.getReference (target);
        if (PresetManagerOstrel::loadPresetFromXML (processor.apvts, file, processor))
        {
            // Written only after a successful load, and without an undo manager, so it is no undo
            // step of its own.
            processor.apvts.state.setProperty (presetNameProperty, file.getFileNameWithoutExtension(), nullptr);
            return file;
        }
    }
    return std::nullopt;
}

juce::String PresetNavigator::currentPresetName() const
{
    // The default covers only a missing property; a stored empty name stays empty and then gets no
    // asterisk.
    return processor.apvts.state.getProperty (presetNameProperty, freshStartName).toString();
}

juce::String PresetNavigator::currentPresetFullPath() const
{
    return processor.apvts.state.getProperty (presetFullPathProperty).toString();
}

juce::String PresetNavigator::nameLabelText (bool modified) const
{
    const auto name = currentPresetName();
    return name.isNotEmpty() && modified ? name + "*" : name;
}

juce::String PresetNavigator::authorLabelText() const
{
    const auto author = findCurrentPresetAuthor();
    return author.isNotEmpty() ? "By " + author : juce::String();
}

juce::String PresetNavigator::findCurrentPresetAuthor() const
{
    const auto name = currentPresetName();
    // Returns before the preset folders are listed, as there is no file to read an author from.
    if (name.isEmpty() || name == freshStartName)
        return {};

    // The name must match too, since the path may belong to another preset than the name;
    // otherwise the list is searched by name.
    if (const auto file = trustedCurrentPresetFile(); file && file->getFileNameWithoutExtension() == name)
        return PresetManagerOstrel::getPresetAuthor (*file);

    const auto presets = getAllPresetsInOrder();
    const int index = indexOfName (presets, name);
    return index >= 0 ? PresetManagerOstrel::getPresetAuthor (presets.getReference (index)) : juce::String();
}

std::optional<juce::File> PresetNavigator::trustedCurrentPresetFile() const
{
    // The path may come from anyone's shared document: never parse what it names unless it is one of ours.
    const auto path = currentPresetFullPath();
    // Checked on the text of the path, before the file itself is touched.
    if (path.isEmpty() || ! StateBlock::isFileInPresetFolder (path))
        return std::nullopt;
    const juce::File file (path);
    // A directory or a file deleted since also gives nothing, which sends the caller to the search
    // by name.
    if (! file.hasFileExtension ("xml") || ! file.existsAsFile())
        return std::nullopt;
    return file;
}
