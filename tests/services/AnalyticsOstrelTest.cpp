/*
 * Drives the analytics recorder of a real processor and checks the lines it leaves in the log of a
 * temporary configuration home. A test usually opts in, records events and reads them back as JSON
 * through logLines, loggedEvents and onlyEvent. Instances share the settings and the log, which
 * several tests use by building a second processor. Destroying an opted-in processor writes a line
 * of its own, so tests that call processor.reset() do so before they read the log and leave the
 * analytics reference alone afterwards.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"
#include "support/JsonPropertyNames.h"

namespace
{
// Takes a value in the parameter's own units and normalises it, because setValueNotifyingHost
// expects 0 to 1. The assertion returns from this helper only, so after an unknown id the calling
// test carries on with that parameter unset.
void setPlainValue (VorlaneAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter (id));
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace

class AnalyticsOstrelTest : public ::testing::Test
{
protected:
    juce::StringArray logLines() const
    {
        auto lines = juce::StringArray::fromLines (home.logFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // A line that is not valid JSON becomes a void var and still counts, so the size shows broken
    // lines too.
    std::vector<juce::var> loggedEvents() const
    {
        std::vector<juce::var> events;
        for (const auto& line : logLines())
            events.push_back (juce::JSON::parse (line));
        return events;
    }

    // Uses EXPECT because ASSERT works only in functions returning void. An empty log gives a void
    // var, whose property lookups are void as well, so callers fail their comparisons instead of
    // reading past the end.
    juce::var onlyEvent() const
    {
        const auto events = loggedEvents();
        EXPECT_EQ (events.size(), 1u);
        return events.empty() ? juce::var() : events.front();
    }

    void clearLog() const { home.logFile().deleteFile(); }

    // Must be declared before the processor: members are destroyed in reverse order, so the home
    // still exists when the processor's destructor writes its last line.
    TemporaryConfigHome home;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
    AnalyticsOstrel& analytics = processor->analytics;
};

TEST_F (AnalyticsOstrelTest, NothingIsWrittenUnlessOptedIn)
{
    analytics.recordEvent ("gui_window_opened");
    analytics.recordEvent ("preset_was_loaded", true, "Warm.xml;Ada");
    processor.reset();
    EXPECT_FALSE (home.logFile().exists());
}

TEST_F (AnalyticsOstrelTest, OptingOutStopsEveryFurtherLine)
{
    analytics.optUserIn (true);
    analytics.recordEvent ("gui_window_opened");
    analytics.optUserIn (false);
    analytics.recordEvent ("gui_window_closed");
    // The destructor's own event must be held back as well, since the user has opted out by now.
    processor.reset();

    const auto events = loggedEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0]["event"].toString(), "gui_window_opened");
}

TEST_F (AnalyticsOstrelTest, OptInIsStoredScrambledAndSeenByEveryInstance)
{
    // Built before the opt-in, so it can learn of the choice only through the shared settings.
    VorlaneAudioProcessor other;
    analytics.optUserIn (true);
    EXPECT_TRUE (analytics.userHasOptedIn.load());

    const auto file = home.settingsFile().loadFileAsString();
    EXPECT_TRUE (file.contains ("userHasOptedIn"));
    EXPECT_FALSE (file.contains ("\"true\""));

    other.analytics.recordEvent ("gui_window_opened");
    EXPECT_EQ (logLines().size(), 1);
    EXPECT_TRUE (other.analytics.userHasOptedIn.load());
}

TEST_F (AnalyticsOstrelTest, OptInWrittenStraightToTheFileTakesEffectForTheNextEvent)
{
    // As the settings panel does it.
    analytics.getSettings()->setValue (SettingsKeys::userHasOptedIn, AnalyticsOstrel::xorEncryptDecrypt ("true"));
    analytics.recordEvent ("gui_window_opened");
    EXPECT_EQ (logLines().size(), 1);

    // Plain text is not the stored form, so this value counts as no consent and the next event
    // must not be logged.
    analytics.getSettings()->setValue (SettingsKeys::userHasOptedIn, "true");
    analytics.recordEvent ("gui_window_closed");
    EXPECT_EQ (logLines().size(), 1);
}

TEST_F (AnalyticsOstrelTest, EventLineCarriesItsFieldsInOrderWithCrLf)
{
    analytics.optUserIn (true);
    analytics.recordEvent ("gui_window_opened");

    const auto raw = home.logFile().loadFileAsString();
    EXPECT_TRUE (raw.endsWith ("}\r\n"));
    // The first line feed is also the last character, so the log holds exactly one line.
    EXPECT_EQ (raw.indexOf ("\n"), raw.length() - 1);

    const auto event = onlyEvent();
    EXPECT_EQ (namesOf (event), juce::StringArray ({ "event", "ordinal_number", "timestamp" }));
    EXPECT_EQ (event["event"].toString(), "gui_window_opened");
    // The type is checked apart from the value because a var holding the text "-1" would also
    // convert to -1.
    EXPECT_TRUE (event["ordinal_number"].isInt());
    EXPECT_EQ ((int) event["ordinal_number"], -1);

    const std::regex iso8601 (R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}(Z|[+-]\d{2}:\d{2}))");
    EXPECT_TRUE (std::regex_match (event["timestamp"].toString().toStdString(), iso8601)) << event["timestamp"].toString();
}

TEST_F (AnalyticsOstrelTest, ParametersAreTheEighteenRecordedValuesInTheirOwnRanges)
{
    setPlainValue (*processor, "threshold", 6.0f);
    setPlainValue (*processor, "output", -3.0f);
    setPlainValue (*processor, "modeChoice", 4.0f);
    setPlainValue (*processor, "truePeakAware", 1.0f);
    // Set on purpose although the list below has no such name: the snapshot must leave this
    // parameter out.
    setPlainValue (*processor, "globalBypassed", 1.0f);
    analytics.optUserIn (true);
    analytics.recordEvent ("parameter_snapshot_project_open", true);

    const auto event = onlyEvent();
    EXPECT_EQ (namesOf (event), juce::StringArray ({ "event", "ordinal_number", "timestamp", "parameters" }));
    const auto parameters = event["parameters"];
    EXPECT_EQ (namesOf (parameters),
               juce::StringArray ({ "modeChoice", "threshold", "release", "balance", "balanceBypassed", "softSat",
                                    "softSatBypassed", "softSatMode", "weight", "weightBypassed", "width",
                                    "widthBypassed", "stereoLink", "matchGainButton", "output", "oversampling",
                                    "truePeakAware", "ditherMode" }));
    EXPECT_NEAR ((double) parameters["threshold"], 6.0, 1e-5);
    EXPECT_NEAR ((double) parameters["output"], -3.0, 1e-5);
    EXPECT_NEAR ((double) parameters["modeChoice"], 4.0, 1e-9);
    EXPECT_NEAR ((double) parameters["truePeakAware"], 1.0, 1e-9);
    // Never set in this test, so this is the value the parameter starts with.
    EXPECT_NEAR ((double) parameters["release"], 2.0, 1e-6);
}

TEST_F (AnalyticsOstrelTest, PresetEventsSplitTheirDetails)
{
    struct Case { const char* event; const char* details; const char* name; const char* author; };
    // The last semicolon separates name from author, so the third row keeps the one inside its
    // name. Without a semicolon the author is empty. Created presets get ".xml" appended, even to
    // an empty name, while loaded ones are expected to keep the name they came with.
    const Case cases[] = {
        { "preset_was_loaded", "Warm Glue.xml;Ada", "Warm Glue.xml", "Ada" },
        { "preset_was_loaded", "Warm Glue.xml", "Warm Glue.xml", "" },
        { "preset_was_loaded", ",A;B,;Ada", ",A;B,", "Ada" },
        { "preset_was_created", "Night Drive;Jun", "Night Drive.xml", "Jun" },
        { "preset_was_created", "Night Drive;", "Night Drive.xml", "" },
        { "preset_was_created", "", ".xml", "" },
    };
    analytics.optUserIn (true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.event) + " " + c.details);
        clearLog();
        analytics.recordEvent (c.event, true, c.details);
        const auto event = onlyEvent();
        EXPECT_EQ (namesOf (event), juce::StringArray ({ "event", "ordinal_number", "timestamp", "parameters",
                                                         "preset_name", "author" }));
        EXPECT_EQ (event["preset_name"].toString(), c.name);
        EXPECT_EQ (event["author"].toString(), c.author);
    }
}

TEST_F (AnalyticsOstrelTest, MinuteAfterAssistantCarriesTheIntegratedLoudnessAsText)
{
    processor->outputIntegratedLoudness = -14.2345678f;
    analytics.optUserIn (true);
    analytics.recordEvent ("parameter_snapshot_minute_after_ai_use", true);

    const auto loudness = onlyEvent()["loudness_integrated"];
    EXPECT_TRUE (loudness.isString());
    // The value -14.2345678 must arrive rounded and as a JSON string, not as a number.
    EXPECT_EQ (loudness.toString(), "-14.2346");
}

TEST_F (AnalyticsOstrelTest, DestructorWritesTheFinalEventEvenWhileShuttingDown)
{
    analytics.optUserIn (true);
    analytics.numOfAiUse += 3;
    processor->isShuttingDown = true;
    // Dropped because the shutdown flag is set; onlyEvent would report two events if it had been
    // logged.
    analytics.recordEvent ("gui_window_closed");
    processor.reset();

    const auto event = onlyEvent();
    EXPECT_EQ (namesOf (event), juce::StringArray ({ "event", "ordinal_number", "timestamp", "num_of_ai_use" }));
    EXPECT_EQ (event["event"].toString(), "num_of_ai_use_until_plugin_destructed");
    EXPECT_EQ ((int) event["num_of_ai_use"], 3);
}

TEST_F (AnalyticsOstrelTest, EventsDuringAnUploadAreDropped)
{
    analytics.optUserIn (true);
    // Set by hand to act as a running upload. The log must still not exist after the flag is
    // cleared, so the event is dropped and not queued.
    analytics.isSending = true;
    analytics.recordEvent ("gui_window_opened");
    analytics.isSending = false;
    EXPECT_FALSE (home.logFile().exists());
}

TEST_F (AnalyticsOstrelTest, InstancesOnSeveralThreadsAppendWholeLines)
{
    analytics.optUserIn (true);
    VorlaneAudioProcessor other;
    constexpr int eventsPerThread = 100;
    const auto record = [] (AnalyticsOstrel& recorder)
    {
        for (int i = 0; i < eventsPerThread; ++i)
            recorder.recordEvent ("preset_was_loaded", true, "Preset " + juce::String (i) + ";Ada");
    };
    // std::thread copies its arguments, so std::ref is needed to record on the real instances.
    std::thread first (record, std::ref (analytics));
    std::thread second (record, std::ref (other.analytics));
    first.join();
    second.join();

    const auto events = loggedEvents();
    // Two threads of 100 events must give 200 lines. Lines run together would change the count or
    // parse to void and fail the name check.
    ASSERT_EQ (events.size(), (size_t) (2 * eventsPerThread));
    for (const auto& event : events)
        EXPECT_EQ (event["event"].toString(), "preset_was_loaded");
}

TEST_F (AnalyticsOstrelTest, RemovingSentLinesKeepsLinesAppendedSince)
{
    analytics.optUserIn (true);
    VorlaneAudioProcessor other;
    analytics.recordEvent ("gui_window_opened");
    analytics.recordEvent ("gui_window_opened");
    home.logFile().appendText ("not json\r\n");

    juce::StringArray sent;
    {
        // Both methods ending in Locked are called with fileLock held by the caller. The inner
        // block releases it before the other instance records.
        const std::lock_guard<std::mutex> lock (AnalyticsOstrel::fileLock);
        sent = analytics.readAnalyticsLogLinesLocked();
    }
    ASSERT_EQ (sent.size(), 3);
    // Takes "not json" out of the list, so that line must survive although it was in the log when
    // the list was read.
    sent.remove (2);

    other.analytics.recordEvent ("preset_was_created", true, "Late;Ada");
    {
        const std::lock_guard<std::mutex> lock (AnalyticsOstrel::fileLock);
        EXPECT_TRUE (analytics.removeSentAnalyticsLogLinesLocked (sent));
    }

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "not json");
    EXPECT_EQ (juce::JSON::parse (lines[1])["preset_name"].toString(), "Late.xml");
    EXPECT_TRUE (home.logFile().loadFileAsString().endsWith ("\r\n"));
}

TEST_F (AnalyticsOstrelTest, LogFileSitsBesideTheSettingsFile)
{
    EXPECT_EQ (analytics.analyticsFile, home.logFile());
}
