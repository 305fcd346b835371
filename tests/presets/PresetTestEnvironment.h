/*
 * Redirects preset, settings and factory lookups into one temporary root, and captures log output.
 * The constructor changes two environment variables and the static factory root; the destructor
 * undoes this and deletes the folder. The path getters lead back to these redirections, and the
 * make helpers create folders on demand. Both the variables and the factory root belong to the
 * whole process, so an environment must exist before the tested code looks up its paths, and two
 * must not overlap.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <vector>

#include "presets/PresetManagerOstrel.h"

// Points HOME (and so the user preset folder), XDG_CONFIG_HOME (the settings and the event log) and the
// factory root at a fresh temporary folder.
class PresetTestEnvironment
{
public:
    explicit PresetTestEnvironment (const juce::String& homeName = "home")
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("brisolt-presets-test-" + juce::String (getpid()), "", false)),
          homeName (homeName),
          previousHome (read ("HOME")),
          previousConfigHome (read ("XDG_CONFIG_HOME"))
    {
        // Creates the root too, as the parent. The config and factory folders are only named here
        // and stay absent until something creates them.
        homeFolder().createDirectory();
        setenv ("HOME", homeFolder().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", configRoot().getFullPathName().toRawUTF8(), 1);
        PresetManagerOstrel::setFactoryPresetsRootOverride (factoryRoot());
    }

    ~PresetTestEnvironment()
    {
        // An empty file clears the override; an override set before this object existed does not
        // come back.
        PresetManagerOstrel::setFactoryPresetsRootOverride ({});
        restore ("HOME", previousHome);
        restore ("XDG_CONFIG_HOME", previousConfigHome);
        root.deleteRecursively();
    }

    juce::File rootFolder() const { return root; }
    juce::File homeFolder() const { return root.getChildFile (homeName); }
    juce::File configRoot() const { return root.getChildFile ("config"); }
    juce::File settingsFile() const { return configRoot().getChildFile ("Halcyra/Brisolt/Brisolt.settings"); }
    juce::File eventLogFile() const { return settingsFile().getSiblingFile ("analytics.txt"); }
    juce::File factoryRoot() const { return root.getChildFile ("factory"); }
    juce::File userFolder() const { return PresetManagerOstrel::getUserPresetsDirectory(); }

    // The analytics events of that name the log holds, in order.
    std::vector<juce::var> recordedEvents (const juce::String& name) const
    {
        std::vector<juce::var> found;
        // A missing log loads as empty text and yields no events. A line that is not valid JSON
        // parses to a void value whose event reads as empty text, so it matches no real name.
        for (const auto& line : juce::StringArray::fromLines (eventLogFile().loadFileAsString()))
            if (const auto event = juce::JSON::parse (line); event["event"].toString() == name)
                found.push_back (event);
        return found;
    }

    // What the preset writer makes of the state for that name and creator.
    juce::String writtenPreset (juce::AudioProcessorValueTreeState& state, const juce::String& name,
                                const juce::String& creator) const
    {
        const auto reference = root.getChildFile ("reference").getChildFile (name + ".xml");
        reference.getParentDirectory().createDirectory();
        // A failed save gives empty text, and the reference folder is removed either way.
        const bool written = PresetManagerOstrel::savePresetAsXML (state, reference, creator, name);
        const auto text = written ? reference.loadFileAsString() : juce::String();
        reference.getParentDirectory().deleteRecursively();
        return text;
    }

    juce::File makeFolder (const juce::File& folder) const
    {
        folder.createDirectory();
        return folder;
    }

    juce::File makeFactoryCategory (const juce::String& relativePath) const
    {
        return makeFolder (factoryRoot().getChildFile (relativePath));
    }

    juce::File makeUserFolder() const { return makeFolder (userFolder()); }

private:
    // Keeps an unset variable apart from one set to empty text, so that restore can unset the
    // first and put back the second.
    static std::optional<juce::String> read (const char* name)
    {
        if (const auto* value = std::getenv (name))
            return juce::String::fromUTF8 (value);
        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<juce::String>& value)
    {
        if (value)
            setenv (name, value->toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    const juce::File root;
    const juce::String homeName;
    // Initialised before the constructor body runs, so both hold the values from before setenv.
    const std::optional<juce::String> previousHome, previousConfigHome;
};

// Collects the framework's log lines while it lives, then puts the previous logger back.
class CapturedLog : public juce::Logger
{
public:
    // The framework takes no ownership of either logger: the previous one must outlive this
    // object, and nested captures must end in reverse order.
    CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;

private:
    juce::Logger* const previous;
};
