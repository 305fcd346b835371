/*
 * Runs the settings store, the processor with its editor, and the analytics log against a table of
 * things that may occupy their paths. Each pass makes a fresh temporary home, places one occupant,
 * runs the code under test and then examines the path. Whether the occupant is readable decides
 * what is expected: its content, or the defaults and a refusal. Two tests occupy the settings
 * file, the third the analytics log.
 */
#include <gtest/gtest.h>

#include "PathOccupants.h"
#include "TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"

// Whatever sits where the settings file or the analytics log should be, a host that builds the
// plug-in and opens its window never waits on it, never reads past the cap, and leaves it alone.
namespace
{
using namespace PathOccupants;

// Well under a second: each case takes a few milliseconds once the process has built one instance.
constexpr double boundMs = 500.0;

// The start must come from the same high-resolution counter, as it does in the tests below.
double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

TEST (SettingsFileOccupants, ConstructionAndTheEditorsFirstReadFinishInTimeAndLeaveThePathAsItWas)
{
    for (const auto& occupant : table())
    {
        SCOPED_TRACE (occupant.name);
        // Declared before the occupant, so it is destroyed after it and the folder outlives what
        // was placed inside.
        TemporaryConfigHome home;
        home.settingsFolder().createDirectory();
        PlacedOccupant placed (occupant, home.settingsFile());

        // Started after the occupant is in place, so preparing the case does not count towards the
        // limit.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            // The inner scope destroys the editor first, then the processor, before the path is
            // checked, so a write during destruction would be noticed too.
            VorlaneAudioProcessor processor;
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            auto* settings = processor.analytics.getSettings();
            ASSERT_NE (settings, nullptr);
            // The settings panel's own read each time it is shown.
            EXPECT_EQ (settings->reload(), placed.isReadable());
            EXPECT_LT (millisecondsSince (started), boundMs);
            // A readable occupant supplies the stored author. For any other the fallback passed
            // here must come back.
            EXPECT_EQ (settings->getValue (SettingsKeys::presetLastAuthor, "default"), placed.isReadable() ? "Mira" : "default");
        }
        placed.expectLeftAlone();
    }
}

TEST (SettingsFileOccupants, WritesAreSkippedWhileRefusedAndLandOnTheUsersFileOnceItIsBack)
{
    for (const auto& occupant : table())
    {
        TemporaryConfigHome home;
        home.settingsFolder().createDirectory();
        const auto path = home.settingsFile();
        PlacedOccupant placed (occupant, path);
        // Readable occupants accept writes, so only the refused ones belong in this test.
        if (placed.isReadable())
            continue;
        SCOPED_TRACE (occupant.name);
        // The path must have stopped changing before it is described, or the comparison after the
        // save would see the growth itself.
        placed.finishGrowing();
        const auto before = describe (path);

        auto store = SettingsStore::acquire();
        store->setValue (SettingsKeys::tooltipsEnabled, "false");
        // A refused save reports false and leaves the path alone, but the store must keep the
        // value for a later attempt.
        EXPECT_FALSE (store->save());
        EXPECT_EQ (describe (path), before);

        // The occupant may be a directory, hence the recursive delete. Passing false keeps it from
        // following symbolic links to their targets.
        path.deleteRecursively (false);
        writeExactly (path, settingsFileText());
        // No value is set again before this save. The file must end up with both the entry left
        // over from the refused attempt and the author that was already on disk.
        EXPECT_TRUE (store->save());
        EXPECT_EQ (store->getValue (SettingsKeys::presetLastAuthor), "Mira");
        EXPECT_TRUE (path.loadFileAsString().contains ("tooltipsEnabled"));
        EXPECT_TRUE (path.loadFileAsString().contains ("Mira"));
    }
}

TEST (AnalyticsLogOccupants, UploadAndAppendsFinishInTimeAndTouchOnlyARegularLogWithinTheCap)
{
    for (const auto& occupant : table())
    {
        SCOPED_TRACE (occupant.name);
        TemporaryConfigHome home;
        // The settings file is an ordinary one here, as the user's opt-in must be read from it;
        // only the log path is occupied.
        home.writeSettingsFile (settingsFileText());
        const auto path = home.logFile();
        PlacedOccupant placed (occupant, path);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            VorlaneAudioProcessor processor;
            ASSERT_TRUE (processor.analytics.userHasOptedIn.load());
            juce::StringArray stored;
            {
                // The read expects its caller to hold this lock. The scope releases it before
                // recordEvent is called.
                const std::lock_guard<std::mutex> lock (AnalyticsOstrel::fileLock);
                stored = processor.analytics.readAnalyticsLogLinesLocked();
            }
            // Taken before the occupant finishes growing, so that time is left out. The limit
            // applies to the sum: 30 ms of reading and 5 ms of appending would count as 35.
            const auto readMs = millisecondsSince (started);
            // Grown past the cap before anything is appended: it takes no line then.
            if (placed.isGrowing())
                placed.finishGrowing();
            else
                EXPECT_EQ (stored.size(), placed.isReadable() ? 2 : 0);

            const auto appendStarted = juce::Time::getMillisecondCounterHiRes();
            processor.analytics.recordEvent ("gui_window_opened");
            EXPECT_LT (readMs + millisecondsSince (appendStarted), boundMs);
        }

        placed.expectLeftAlone();
        if (placed.isReadable())
        {
            const auto text = path.loadFileAsString();
            // The old text must still be the beginning of the log, and the event is searched for
            // only after it, which proves an append and not a rewrite.
            EXPECT_TRUE (text.startsWith (logFileText()));
            EXPECT_TRUE (text.fromFirstOccurrenceOf (logFileText(), false, false).contains ("gui_window_opened"));
        }
    }
}
