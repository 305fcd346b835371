#include "PluginLogFile.h"

#include "services/SettingsStore.h"

void PluginLogFile::install()
{
    juce::Logger::setCurrentLogger (&instance());
}

PluginLogFile& PluginLogFile::instance()
{
    static PluginLogFile log;
    return log;
}

juce::File PluginLogFile::currentFile()
{
    return SettingsStore::getDefaultFile().getSiblingFile ("Brisolt.log");
}

void PluginLogFile::logMessage (const juce::String& message)
{
    // A line never outgrows the cap on its own.
    const auto line = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S ")
                      + message.substring (0, maxLineCharacters) + "\n";
    const juce::ScopedLock sl (lock);
    const auto file = currentFile();
    if (! file.getParentDirectory().createDirectory())
        return;
    if (file.getSize() + (juce::int64) line.getNumBytesAsUTF8() > maxBytes)
        file.moveFileTo (file.getSiblingFile (file.getFileName() + ".1"));
    file.appendText (line, false, false, "\n");
}
