#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VorlaneAudioProcessor;

// Static operations on the factory and user preset folders and on preset files; never instantiated.
class PresetManagerOstrel
{
public:
    PresetManagerOstrel() = delete;

    // Input gain, output gain, match gain and 1:1: never stored in a preset, never changed by a load.
    static const juce::StringArray kExcludedPresetParameters;

    // Factory category folders, then the user folder when it exists, sorted by name ignoring case.
    static juce::Array<juce::File> getPresetSubfolders();

    // The folder's "*.xml" files (any letter case) in listing order, each with its own name on disk.
    static juce::Array<juce::File> getPresetFiles (const juce::File& folder);

    static void sortPresetFilesForDisplay (juce::Array<juce::File>& files, const juce::File& folder);

    // Writes a temporary file and moves it over the target; true when the new file is in place.
    // Refuses a preset name that could address another folder.
    static bool savePresetAsXML (juce::AudioProcessorValueTreeState& parameters, const juce::File& file,
                                 const juce::String& author, const juce::String& presetName);

    // True when the file's values were applied; the readouts are reset in every case. Only the file's
    // author, name and parameter entries reach the state, and the excluded parameters are never written.
    static bool loadPresetFromXML (juce::AudioProcessorValueTreeState& parameters, const juce::File& file,
                                   VorlaneAudioProcessor& processor);

    static juce::String getPresetAuthor (const juce::File& file);

    static void stripExcludedParametersFromPresetXml (juce::XmlElement& element);

    // A name typed by the user: no separator, "..", control character, reserved device name or character
    // other file systems refuse, no dot or space at either end, and at most 200 bytes of UTF-8.
    static bool isValidPresetName (const juce::String& name);

    // The preset file of that name inside the folder, or an empty File when the name is refused.
    static juce::File getPresetFileInFolder (const juce::File& folder, const juce::String& presetName);

    // Gives the preset in source the name of target and the author, changing nothing else of its
    // bytes: the new file replaces any at target in one step, then source goes. False when the file
    // cannot be read as a preset or written, which leaves source as it was.
    static bool renamePresetFile (const juce::File& source, const juce::File& target, const juce::String& author);

    // rename(2) alone: an existing target is replaced in one step, and nothing is deleted or copied first,
    // so a failed move leaves both files as they were.
    static bool movePresetFile (const juce::File& source, const juce::File& target);

    static juce::File getUserPresetsDirectory();

    // Lets tests move the factory root away from the install prefix; an empty File restores it.
    static void setFactoryPresetsRootOverride (const juce::File& root);
};

juce::File getFactoryPresetsRootDirectory();
