/*
 * Carries out the preset browser's file operations and reports each result as data, leaving the
 * showing of messages to the caller. Saving and renaming take two steps: a choose method checks
 * the typed name and returns a target saying whether to refuse, ask about replacing or proceed,
 * then savePresetFile or renamePreset does the work on that file. Loading and deleting take one
 * step. After a success the preset's name, path or author is updated in the processor's state
 * tree, which isLoaded and isCurrent later compare files with.
 */
#include "PresetFileActions.h"

#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetManagerOstrel.h"
#include "processor/PluginProcessor.h"
#include "services/SettingsStore.h"
#include "services/WebAddress.h"

#include <exception>

namespace
{
constexpr const char* freshStartName = "Fresh Start";

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String trueOrFalse (bool value)
{
    return value ? "true" : "false";
}

PresetMessage cannotBeSaved()
{
    return { "Preset Cannot Be Saved", "This preset cannot be saved." };
}

PresetMessage invalidName()
{
    return { "Invalid Preset Name",
             "A preset name cannot hold / \\ < > : \" | ? *, \"..\" or control characters, start or end with a dot "
             "or a space, be a device name such as CON, or take more than 200 bytes." };
}

PresetMessage renameFailed()
{
    return { "Rename Failed", "Could not rename preset." };
}

// The four levels below the documents folder, each with the word its messages name it by.
struct FolderLevel
{
    const char* name;
    const char* word;
};

// A typed name's file, which getPresetFileInFolder keeps inside the folder.
PresetFileActions::Target resolveInFolder (const juce::File& folder, const juce::String& name)
{
    using Next = PresetFileActions::Target::Next;
    const auto file = PresetManagerOstrel::getPresetFileInFolder (folder, name);
    // An empty File is the answer for a name that would not stay inside the folder, and is
    // reported as an invalid name.
    if (file == juce::File())
        return { Next::refuse, invalidName(), folder, {} };
    return { file.existsAsFile() ? Next::askToReplace : Next::proceed, std::nullopt, folder, file };
}

// Ordered from the outside in: makeUserFolder builds each path on the one before, so the order is
// the folder structure.
constexpr FolderLevel userFolderLevels[] = {
    { "[Halcyra]", "halcyra" },
    { "Presets", "Presets" },
    { "Brisolt", "Brisolt" },
};
} // namespace

// The processor is held by reference and must outlive this object.
PresetFileActions::PresetFileActions (VorlaneAudioProcessor& owner) : processor (owner) {}

juce::ValueTree& PresetFileActions::state()
{
    return processor.apvts.state;
}

void PresetFileActions::nameCurrentPreset (const juce::String& name)
{
    // The null undo manager keeps the change of name out of the undo history.
    state().setProperty ("presetName", name, nullptr);
}

PresetFileActions::Outcome PresetFileActions::loadPreset (const juce::File& presetFile)
{
    Outcome outcome;
    if (! presetFile.existsAsFile())
    {
        outcome.message = { "File Not Found", "Preset file '" + presetFile.getFileName() + "' could not be found." };
        return outcome;
    }

    if (! PresetManagerOstrel::loadPresetFromXML (processor.apvts, presetFile, processor))
    {
        outcome.message = { "Load Failed", "Could not load preset '" + presetFile.getFileName() + "'." };
        return outcome;
    }

    // Reached only after a successful load. The name comes from the file name without its
    // extension, not from inside the document.
    nameCurrentPreset (presetFile.getFileNameWithoutExtension());
    processor.analytics.recordEvent ("preset_was_loaded", true,
                                     presetFile.getFileName() + ";" + PresetManagerOstrel::getPresetAuthor (presetFile));
    outcome.done = true;
    return outcome;
}

// Blocked words are looked for first, so a name that fails both checks gets the general message.
// The creator is checked for blocked words only, since it never becomes part of a file name.
std::optional<PresetMessage> PresetFileActions::checkTypedName (const juce::String& name,
                                                                const juce::String& creator) const
{
    if (PresetManagerComponentOstrel::containsBlockedWords (name)
        || PresetManagerComponentOstrel::containsBlockedWords (creator))
        return cannotBeSaved();
    if (! PresetManagerOstrel::isValidPresetName (name))
        return invalidName();
    return std::nullopt;
}

// Creates the levels one at a time, although createDirectory could make the whole path, so that a
// failure can be logged and reported for the exact level where it happened.
std::optional<PresetMessage> PresetFileActions::makeUserFolder()
{
    auto level = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    log ("Documents directory: " + level.getFullPathName());

    // A level that exists as a plain file counts as there; the write below then fails and says so.
    for (const auto& step : userFolderLevels)
    {
        level = level.getChildFile (step.name);
        if (level.exists())
            continue;
        log ("Creating " + juce::String (step.word) + " directory: " + level.getFullPathName());
        if (level.createDirectory().failed())
        {
            log ("Failed to create " + juce::String (step.word) + " directory: " + level.getFullPathName());
            return PresetMessage { "Directory Creation Failed", "Failed to create " + juce::String (step.word)
                                                                    + " directory:\n" + level.getFullPathName() };
        }
    }

    // This path comes from PresetManagerOstrel rather than from level, so it gets its own check
    // and creation.
    const auto userFolder = PresetManagerOstrel::getUserPresetsDirectory();
    log ("Using user folder: " + userFolder.getFullPathName());
    if (userFolder.exists())
        return std::nullopt;

    log ("Creating user directory: " + userFolder.getFullPathName());
    if (userFolder.createDirectory().failed())
    {
        log ("Failed to create user directory: " + userFolder.getFullPathName());
        return PresetMessage { "Directory Creation Failed", "Failed to create directory:\n" + userFolder.getFullPathName() };
    }
    log ("Successfully created user directory: " + userFolder.getFullPathName());
    return std::nullopt;
}

PresetFileActions::Target PresetFileActions::chooseSaveTarget (const juce::String& name, const juce::String& creator)
{
    // Refused and cancelled saves are counted too.
    processor.analytics.recordEvent ("preset_was_created", true, name + ";" + creator);

    Target target;
    // An empty name ends here without a message, before any folder is made.
    if (name.isEmpty())
        return target;
    // The assignment inside the condition is deliberate: it keeps the message, if there is one,
    // and tests for it in one go. The name is checked before makeUserFolder, so a refused name
    // leaves no new folders behind.
    if ((target.message = checkTypedName (name, creator)))
        return target;
    if ((target.message = makeUserFolder()))
        return target;

    return resolveInFolder (PresetManagerOstrel::getUserPresetsDirectory(), name);
}

// A false result and a std::exception from savePresetAsXML are both logged and both end as false,
// so savePresetFile has a single failure case to handle.
bool PresetFileActions::writePreset (const juce::File& file, const juce::String& creator, const juce::String& name)
{
    try
    {
        if (PresetManagerOstrel::savePresetAsXML (processor.apvts, file, creator, name))
        {
            log ("savePresetAsXML completed successfully");
            return true;
        }
        log ("Error in savePresetAsXML: the file was not written");
    }
    catch (const std::exception& error)
    {
        log ("Error in savePresetAsXML: " + juce::String (error.what()));
    }
    return false;
}

// Writes to the given file without asking again, so the caller must have settled any askToReplace
// from chooseSaveTarget beforehand.
PresetFileActions::Outcome PresetFileActions::savePresetFile (const juce::String& name, const juce::String& creator,
                                                              const juce::File& file)
{
    log ("savePresetFile called - presetName: " + name + ", file: " + file.getFullPathName());
    log ("File exists before save: " + trueOrFalse (file.existsAsFile()));

    const auto written = writePreset (file, creator, name);
    log ("File exists after save: " + trueOrFalse (file.existsAsFile()));
    log ("File size after save: " + juce::String (file.getSize()));

    Outcome outcome;
    if (! written)
    {
        outcome.message = { "Save Failed", "Could not save preset '" + name + "' to:\n" + file.getFullPathName() };
        return outcome;
    }

    // State and last author change only once the file is written; a failed save returns above with
    // both as they were. An empty creator clears the state's "Author" but leaves the remembered
    // one alone.
    outcome.lastAuthor = rememberAuthor (creator);
    state().setProperty ("Author", creator, nullptr);
    state().setProperty ("presetFullPath", file.getFullPathName(), nullptr);
    outcome.message = { "Preset Saved", "Preset '" + name + "' saved successfully to:\n" + file.getFullPathName() };
    outcome.done = true;
    return outcome;
}

PresetFileActions::Target PresetFileActions::chooseRenameTarget (const juce::File& oldFile, const juce::String& name,
                                                                 const juce::String& creator)
{
    Target target;
    // Trimmed before the checks, so "  Warm Pad " is checked and compared as "Warm Pad".
    // renamePreset trims again and arrives at the same name.
    const auto newName = name.trim();
    if (newName.isEmpty())
        return target;
    if ((target.message = checkTypedName (newName, creator)))
        return target;

    // Names differing only in case are two files here: only the same name stays in place.
    if (newName == oldFile.getFileNameWithoutExtension())
        return { Target::Next::proceed, std::nullopt, oldFile.getParentDirectory(), oldFile };

    // The unchanged name has to be dealt with before this call, which would find the old file and
    // ask whether to replace the preset with itself. That earlier case also lets the creator be
    // changed while the name stays.
    return resolveInFolder (oldFile.getParentDirectory(), newName);
}

// Expects the target from chooseRenameTarget, together with the same typed name, so that the name
// put in the state agrees with the file.
PresetFileActions::Outcome PresetFileActions::renamePreset (const juce::File& oldFile, const juce::File& target,
                                                            const juce::String& name, const juce::String& creator)
{
    Outcome outcome;
    const auto newName = name.trim();
    const auto loaded = isLoaded (oldFile);

    if (! PresetManagerOstrel::renamePresetFile (oldFile, target, creator))
    {
        outcome.message = renameFailed();
        return outcome;
    }

    outcome.lastAuthor = rememberAuthor (creator);
    // Renaming a preset other than the loaded one leaves the state alone, as its name and path
    // belong to a different file.
    if (loaded)
    {
        nameCurrentPreset (newName);
        state().setProperty ("presetFullPath", target.getFullPathName(), nullptr);
    }
    outcome.done = true;
    return outcome;
}

PresetFileActions::Outcome PresetFileActions::deletePreset (const juce::File& presetFile)
{
    Outcome outcome;
    const auto current = isCurrent (presetFile);
    // deleteFile also returns true when the file no longer exists, so a preset that has already
    // gone from the disk counts as deleted.
    if (! presetFile.deleteFile())
    {
        outcome.message = { "Delete Failed", "Could not delete preset." };
        return outcome;
    }

    // The parameters keep their values; deleting the current preset changes the name on show, not
    // the sound.
    if (current)
        nameCurrentPreset (freshStartName);
    outcome.done = true;
    return outcome;
}

std::optional<PresetMessage> PresetFileActions::showUserFolder()
{
    const auto folder = PresetManagerOstrel::getUserPresetsDirectory();
    if (! folder.exists())
        folder.createDirectory();

    // The result of createDirectory above is not looked at because this test covers it, and it
    // also catches a plain file standing at the folder's path.
    if (! folder.isDirectory())
        return PresetMessage { "Folder Not Found", "Preset folder could not be found:\n" + folder.getFullPathName() };
    if (! WebAddress::openFolder (folder))
        return PresetMessage { "Folder Not Opened", "Preset folder could not be opened:\n" + folder.getFullPathName() };
    return std::nullopt;
}

// The result becomes the outcome's lastAuthor. It is returned even when there is no settings store
// to write to, while an empty creator gives nothing and keeps the stored author.
std::optional<juce::String> PresetFileActions::rememberAuthor (const juce::String& creator)
{
    if (creator.isEmpty())
        return std::nullopt;

    if (auto* settings = processor.analytics.getSettings())
    {
        settings->setValue (SettingsKeys::presetLastAuthor, creator);
        settings->saveIfNeeded();
    }
    return creator;
}

// Compares path texts without touching the disk. An empty stored path matches no file.
bool PresetFileActions::isLoaded (const juce::File& presetFile)
{
    const auto path = state().getProperty ("presetFullPath", "").toString();
    return path.isNotEmpty() && path == presetFile.getFullPathName();
}

// By path when the state knows the file; a name alone would match a namesake in another folder.
bool PresetFileActions::isCurrent (const juce::File& presetFile)
{
    // With a stored path of /a/Warm, the file /b/Warm is not current. With no stored path, the
    // name "Warm" would match either of them.
    if (state().getProperty ("presetFullPath", "").toString().isNotEmpty())
        return isLoaded (presetFile);
    return state().getProperty ("presetName", "").toString() == presetFile.getFileNameWithoutExtension();
}
