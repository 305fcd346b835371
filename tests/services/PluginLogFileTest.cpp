/*
 * Checks the log on disk from two sides, reading the files back from a temporary settings folder:
 * what constructing a processor writes, and what remains after far more than the cap is logged.
 */
#include <gtest/gtest.h>

#include "services/PluginLogFile.h"
#include "services/TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"

namespace
{
juce::File logFile (const TemporaryConfigHome& home) { return home.settingsFolder().getChildFile ("Brisolt.log"); }
juce::File olderLogFile (const TemporaryConfigHome& home) { return home.settingsFolder().getChildFile ("Brisolt.log.1"); }
} // namespace

TEST (PluginLogFile, ProcessorsStartUpLinesGoToTheFileBesideTheSettingsWithTheirTime)
{
    // Declared before the processor, so it is destroyed after it.
    const TemporaryConfigHome home;
    VorlaneAudioProcessor processor;

    EXPECT_EQ (PluginLogFile::currentFile(), logFile (home));
    juce::StringArray lines;
    lines.addLines (logFile (home).loadFileAsString());
    lines.removeEmptyStrings();
    // An empty log would otherwise pass the loop below unchecked.
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("Checking factory presets directory: ")) << lines.joinIntoString ("\n");
    // In "2026-01-01 10:00:00 text", index 4 is a dash, 13 a colon and 19 the space ending the
    // stamp.
    for (const auto& line : lines)
        EXPECT_TRUE (line.substring (0, 20).containsOnly ("0123456789-: ") && line[4] == '-' && line[13] == ':'
                     && line[19] == ' ')
            << "a date and time first: " << line;
}

TEST (PluginLogFile, StaysWithinItsCapByStartingAFreshFileAndKeepingOneOlder)
{
    const TemporaryConfigHome home;
    PluginLogFile log;
    const auto filler = juce::String::repeatedString ("x", 1000);
    // Each line exceeds 1000 bytes, so this logs about three caps' worth, more than two files can
    // hold.
    for (int i = 0; i < 3 * (int) (PluginLogFile::maxBytes / 1000); ++i)
        log.logMessage ("line " + juce::String (i) + " " + filler);
    log.logMessage ("the last line");
    // Twice the cap in one message, so it cannot be kept whole.
    log.logMessage (juce::String::repeatedString ("y", (int) PluginLogFile::maxBytes * 2));

    for (const auto& file : { logFile (home), olderLogFile (home) })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_GT (file.getSize(), 0);
        EXPECT_LE (file.getSize(), PluginLogFile::maxBytes);
    }
    EXPECT_FALSE (home.settingsFolder().getChildFile ("Brisolt.log.2").exists());
    // Either file may hold it, depending on whether the oversized message started a fresh one.
    EXPECT_TRUE ((logFile (home).loadFileAsString() + olderLogFile (home).loadFileAsString()).contains ("the last line"));
}
