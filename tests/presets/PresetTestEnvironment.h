#pragma once

#include <cstdlib>
#include <optional>
#include <unistd.h>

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
        homeFolder().createDirectory();
        setenv ("HOME", homeFolder().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", configRoot().getFullPathName().toRawUTF8(), 1);
        PresetManagerOstrel::setFactoryPresetsRootOverride (factoryRoot());
    }

    ~PresetTestEnvironment()
    {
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
    const std::optional<juce::String> previousHome, previousConfigHome;
};

// Collects the framework's log lines while it lives, then puts the previous logger back.
class CapturedLog : public juce::Logger
{
public:
    CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;

private:
    juce::Logger* const previous;
};
