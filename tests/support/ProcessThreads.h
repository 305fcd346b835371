#pragma once

#include <fstream>
#include <string>

#include <juce_core/juce_core.h>

// The threads of this process by their kernel ids, from /proc.
inline juce::StringArray threadsOfThisProcess()
{
    juce::StringArray ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.add (task.getFileName());
    return ids;
}

inline juce::StringArray threadsStartedSince (const juce::StringArray& before)
{
    juce::StringArray started;
    for (const auto& id : threadsOfThisProcess())
        if (! before.contains (id))
            started.add (id);
    return started;
}

inline juce::String threadName (const juce::String& threadId)
{
    return juce::File ("/proc/self/task/" + threadId + "/comm").loadFileAsString().trim();
}

// Times the kernel woke these threads: each sleep ends in one voluntary switch.
inline long wakeUpsOf (const juce::StringArray& threadIds)
{
    long total = 0;
    for (const auto& id : threadIds)
    {
        std::ifstream status ("/proc/self/task/" + id.toStdString() + "/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol (line.substr (line.find (':') + 1));
    }
    return total;
}
