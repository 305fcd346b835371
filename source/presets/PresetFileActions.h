#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

class VorlaneAudioProcessor;

// A message the preset browser shows with one "OK" button.
struct PresetMessage
{
    juce::String title, text;
};

// What the preset browser does on disk for a row click, Save, Rename, Delete and Show Folder, without
// any window: each call changes files, the current-preset properties and the settings, records its
// event, and tells the browser what to show and whether to report the change.
class PresetFileActions
{
public:
    explicit PresetFileActions (VorlaneAudioProcessor& processor);

    struct Outcome
    {
        // Shown when set, whether or not the step went through.
        std::optional<PresetMessage> message;
        // The step went through: report through onPresetChanged and rebuild the rows.
        bool done = false;
        // The creator now kept as "presetLastAuthor", for the browser's lastAuthor.
        std::optional<juce::String> lastAuthor;
    };

    // Where a submitted name leads. On refuse the name dialog stays open (with a message when set);
    // on askToReplace the browser asks before it goes on with file.
    struct Target
    {
        enum class Next
        {
            refuse,
            askToReplace,
            proceed
        };

        Next next = Next::refuse;
        std::optional<PresetMessage> message;
        juce::File folder, file;
    };

    // A preset row's click, given the file the row was listed from. Loaded: "presetName" follows and
    // "preset_was_loaded" is recorded. A file that does not load only resets the readouts, a missing
    // file changes nothing; both give a message.
    Outcome loadPreset (const juce::File& presetFile);

    // The Save dialog's submit: records "preset_was_created", checks the name and the creator, makes the
    // user folder and resolves the target inside it (folder: the user folder, file: the target).
    Target chooseSaveTarget (const juce::String& name, const juce::String& creator);

    // Writes the preset over any file at the target in one step. Only when the write succeeded are
    // "presetLastAuthor", "Author" and "presetFullPath" set and "Preset Saved" given; the browser then
    // reports, rebuilds its rows, calls nameCurrentPreset and reports again. A failure changes nothing
    // and leaves the name dialog open.
    Outcome savePresetFile (const juce::String& name, const juce::String& creator, const juce::File& file);

    // The Rename dialog's submit for the preset in oldFile: the typed name only ever names a file in
    // the same folder; the same name exactly gives oldFile itself.
    Target chooseRenameTarget (const juce::File& oldFile, const juce::String& name, const juce::String& creator);

    // Moves oldFile to target (replacing a file there in one step) with the creator as its author;
    // every other byte of the file stays. The loaded preset (the one "presetFullPath" names exactly)
    // takes the new name in "presetName" and "presetFullPath". A failure changes no file and no
    // property, and leaves the name dialog open.
    Outcome renamePreset (const juce::File& oldFile, const juce::File& target, const juce::String& name,
                          const juce::String& creator);

    // Deletes the preset's file; the current preset ("presetFullPath" when set, else "presetName")
    // becomes "Fresh Start" by name.
    Outcome deletePreset (const juce::File& presetFile);

    // Makes the user folder when missing and shows it in the file browser.
    std::optional<PresetMessage> showUserFolder();

    // Sets "presetName"; the Save flow calls it once its rows are rebuilt.
    void nameCurrentPreset (const juce::String& name);

private:
    juce::ValueTree& state();
    std::optional<juce::String> rememberAuthor (const juce::String& creator);
    std::optional<PresetMessage> checkTypedName (const juce::String& name, const juce::String& creator) const;
    std::optional<PresetMessage> makeUserFolder();
    bool isLoaded (const juce::File& presetFile);
    bool isCurrent (const juce::File& presetFile);
    bool writePreset (const juce::File& file, const juce::String& creator, const juce::String& name);

    VorlaneAudioProcessor& processor;
};
