/*
 * Lets tests see what happens when a program opens a link, by running a shell script in place of
 * the real xdg-open. Helpers wait for a file such a script may leave and count child processes
 * that ended but were not reaped.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <unistd.h>

// Puts a stand-in xdg-open first on PATH for the test's lifetime.
class StandInBrowser
{
public:
    explicit StandInBrowser (const juce::String& script)
    {
        folder.createDirectory();
        const auto program = folder.getChildFile ("xdg-open");
        // The test's PATH holds nothing but this folder, so the script needs its own to find
        // ordinary commands.
        program.replaceWithText ("#!/bin/sh\nPATH=/usr/bin:/bin\n" + script + "\n", false, false, "\n");
        program.setExecutePermission (true);
        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~StandInBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // Named by the process, as CTest runs the tests that use it side by side.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("browser-" + juce::String (getpid()), {}, false);

private:
    juce::String oldPath;
};

inline int zombieChildren()
{
    int zombies = 0;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // The process name may contain spaces or brackets, so splitting starts after the last
        // bracket. State and parent process id come first there.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        if (fields.size() > 1 && fields[0] == "Z" && fields[1].getIntValue() == (int) getpid())
            ++zombies;
    }
    return zombies;
}

inline bool waitFor (const juce::File& file)
{
    // Gives up after 500 waits of 10 ms, about five seconds.
    for (int i = 0; i < 500 && ! file.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    return file.existsAsFile();
}
