#include <gtest/gtest.h>

#include "PathOccupants.h"
#include "TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"

// Whatever sits where the settings file or the analytics log should be, a host that builds the
// plug-in and opens its window never waits on it, never reads past the cap, and leaves it alone.
namespace
{
using namespace PathOccupants;

// Well under a second: the normal file's own case takes a few milliseconds.
constexpr double boundMs = 500.0;

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// What the path holds once every writer of the test has finished with it.
juce::String settledDescription (const juce::File& path, GrowingFile* growing)
{
    if (growing != nullptr)
        growing->finish();
    return describe (path);
}
} // namespace

TEST (SettingsFileOccupants, ConstructionAndTheEditorsFirstReadFinishInTimeAndLeaveThePathAsItWas)
{
    for (const auto& occupant : table())
    {
        SCOPED_TRACE (occupant.name);
        TemporaryConfigHome home;
        home.settingsFolder().createDirectory();
        const auto path = home.settingsFile();
        auto growing = occupant.place (path, settingsFileText());
        const bool readable = expectedReadable (occupant, path);
        const auto before = growing != nullptr ? juce::String() : describe (path);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            VorlaneAudioProcessor processor;
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            auto* settings = processor.analytics.getSettings();
            ASSERT_NE (settings, nullptr);
            // The settings panel's own read each time it is shown.
            EXPECT_EQ (settings->reload(), readable);
            EXPECT_LT (millisecondsSince (started), boundMs);
            EXPECT_EQ (settings->getValue (SettingsKeys::presetLastAuthor, "default"), readable ? "Mira" : "default");
        }

        if (growing != nullptr)
        {
            growing->finish();
            juce::MemoryBlock content;
            path.loadFileAsData (content);
            EXPECT_TRUE (content == growing->content()) << content.getSize() << " bytes, " << growing->content().getSize() << " written";
        }
        else if (! readable)
            EXPECT_EQ (describe (path), before);
    }
}

TEST (SettingsFileOccupants, WritesAreSkippedWhileRefusedAndLandOnTheUsersFileOnceItIsBack)
{
    for (const auto& occupant : table())
    {
        TemporaryConfigHome home;
        home.settingsFolder().createDirectory();
        const auto path = home.settingsFile();
        auto growing = occupant.place (path, settingsFileText());
        if (expectedReadable (occupant, path))
            continue;
        SCOPED_TRACE (occupant.name);
        const auto before = settledDescription (path, growing.get());

        auto store = SettingsStore::acquire();
        store->setValue (SettingsKeys::tooltipsEnabled, "false");
        EXPECT_FALSE (store->save());
        EXPECT_EQ (describe (path), before);

        path.deleteRecursively (false);
        writeExactly (path, settingsFileText());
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
        home.writeSettingsFile (settingsFileText());
        const auto path = home.logFile();
        auto growing = occupant.place (path, logFileText());
        const bool readable = expectedReadable (occupant, path);
        const auto before = growing != nullptr ? juce::String() : describe (path);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            VorlaneAudioProcessor processor;
            ASSERT_TRUE (processor.analytics.userHasOptedIn.load());
            juce::StringArray stored;
            {
                const std::lock_guard<std::mutex> lock (AnalyticsOstrel::fileLock);
                stored = processor.analytics.readAnalyticsLogLinesLocked();
            }
            const auto readMs = millisecondsSince (started);
            if (growing != nullptr)
                growing->finish();
            else
                EXPECT_EQ (stored.size(), readable ? 2 : 0);

            const auto appendStarted = juce::Time::getMillisecondCounterHiRes();
            processor.analytics.recordEvent ("gui_window_opened");
            EXPECT_LT (readMs + millisecondsSince (appendStarted), boundMs);
        }

        if (growing != nullptr)
        {
            juce::MemoryBlock content;
            path.loadFileAsData (content);
            EXPECT_TRUE (content == growing->content()) << "a log past the cap takes no more lines";
        }
        else if (readable)
        {
            const auto text = path.loadFileAsString();
            EXPECT_TRUE (text.startsWith (logFileText()));
            EXPECT_TRUE (text.fromFirstOccurrenceOf (logFileText(), false, false).contains ("gui_window_opened"));
        }
        else
            EXPECT_EQ (describe (path), before);
    }
}
