#pragma once

#include <juce_core/juce_core.h>

// The plug-in's own log, Brisolt.log beside its settings: hosts show their standard output and
// error to their users, so no line goes there. When a line would take the file past maxBytes, the
// file becomes Brisolt.log.1 (replacing the older one) and a fresh one starts.
class PluginLogFile : public juce::Logger
{
public:
    static constexpr juce::int64 maxBytes = 256 * 1024;
    static constexpr int maxLineCharacters = 4096;

    // The process's log, made the framework's current logger.
    static void install();

    // Beside the settings file, so it follows $XDG_CONFIG_HOME.
    static juce::File currentFile();

    void logMessage (const juce::String& message) override;

private:
    static PluginLogFile& instance();

    juce::CriticalSection lock;
};
