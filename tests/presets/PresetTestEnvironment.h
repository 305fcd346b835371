#pragma once

#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "presets/PresetManagerOstrel.h"

// Points HOME (and so the user preset folder) and the factory root at a fresh temporary folder.
class PresetTestEnvironment
{
public:
    PresetTestEnvironment()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("brisolt-presets-test-" + juce::String (getpid()), "", false))
    {
        if (const auto* home = std::getenv ("HOME"))
            previousHome = juce::String (home);
        homeFolder().createDirectory();
        setenv ("HOME", homeFolder().getFullPathName().toRawUTF8(), 1);
        PresetManagerOstrel::setFactoryPresetsRootOverride (factoryRoot());
    }

    ~PresetTestEnvironment()
    {
        PresetManagerOstrel::setFactoryPresetsRootOverride ({});
        if (previousHome)
            setenv ("HOME", previousHome->toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        root.deleteRecursively();
    }

    juce::File homeFolder() const { return root.getChildFile ("home"); }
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
    const juce::File root;
    std::optional<juce::String> previousHome;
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
