/*
 * Gives a test its own home and configuration folder by changing environment variables, and names
 * the files expected there. The variables belong to the whole process, so two of these should not
 * overlap unless they nest.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points HOME and XDG_CONFIG_HOME at a fresh folder for the life of a test.
class TemporaryConfigHome
{
public:
    TemporaryConfigHome()
        : root (juce::File::createTempFile ("brisolt-home")),
          savedHome (read ("HOME")),
          savedConfigHome (read ("XDG_CONFIG_HOME"))
    {
        // The member initialisers have already saved the old values, and createTempFile only picks
        // a name, so the folder is made here.
        root.createDirectory();
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", configRoot().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryConfigHome()
    {
        restore ("HOME", savedHome);
        restore ("XDG_CONFIG_HOME", savedConfigHome);
        root.deleteRecursively();
    }

    juce::File configRoot() const { return root.getChildFile (".config"); }
    juce::File settingsFolder() const { return configRoot().getChildFile ("Halcyra/Brisolt"); }
    juce::File settingsFile() const { return settingsFolder().getChildFile ("Brisolt.settings"); }
    juce::File logFile() const { return settingsFolder().getChildFile ("analytics.txt"); }

    void writeSettingsFile (const juce::String& text) const
    {
        settingsFolder().createDirectory();
        settingsFile().replaceWithText (text);
    }

    const juce::File root;

private:
    // Copies the text, because a later setenv may invalidate the pointer from getenv.
    static std::optional<std::string> read (const char* name)
    {
        if (const char* value = std::getenv (name))
            return std::string (value);
        return std::nullopt;
    }

    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    const std::optional<std::string> savedHome, savedConfigHome;
};
