#include <gtest/gtest.h>

#include "host/HostedEditorRun.h"
#include "services/PathOccupants.h"
#include "services/TemporaryConfigHome.h"
#include "support/PipedProcess.h"
#include "support/VirtualDisplay.h"

// The built bundles in the project's host with something other than a settings file or an
// analytics log at their paths: a host scanning the plug-in, or opening and closing its window,
// never waits on it, never crashes on it, and finds it as it was.
namespace
{
using namespace PathOccupants;

// The whole host process: the normal file's case takes about 0.15 s.
constexpr int infoBoundMs = 3000;

// The exit code of `brisolt-host info` with the LV2 bundle, -1 when it outlived the bound (it is
// killed then), with whether it listed the parameters.
int runInfo (bool& listedParameters)
{
    PipedProcess host;
    if (! host.start ({ BRISOLT_HOST_PROGRAM, "info", BRISOLT_LV2_BUNDLE }))
        return -1;
    host.closeInput();
    juce::String found;
    listedParameters = host.waitForLine ([] (const juce::String& line) { return line.contains ("\"parameters\""); },
                                         infoBoundMs, found);
    return host.waitForExit (listedParameters ? infoBoundMs : 0);
}
} // namespace

TEST (FileOccupantsBundle, ScanningThePluginFinishesInTimeWhateverSitsAtTheSettingsPath)
{
    for (const auto& occupant : table())
    {
        SCOPED_TRACE (occupant.name);
        TemporaryConfigHome home;
        home.settingsFolder().createDirectory();
        PlacedOccupant placed (occupant, home.settingsFile());

        bool listed = false;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (runInfo (listed), 0);
        EXPECT_TRUE (listed);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, infoBoundMs);
        placed.expectLeftAlone();
    }
}

// Opening the window reads the settings again and starts the update check, whose upload reads the log.
WINDOW_TEST (FileOccupantsBundle, OpeningAndClosingTheWindowEndsCleanlyWhateverSitsAtEitherPath)
{
    for (const bool atTheLog : { false, true })
        for (const auto& occupant : table())
        {
            SCOPED_TRACE (juce::String (occupant.name) + (atTheLog ? " at the log's path" : " at the settings path"));
            TemporaryConfigHome home;
            home.settingsFolder().createDirectory();
            if (atTheLog)
                writeExactly (home.settingsFile(), settingsFileText());
            PlacedOccupant placed (occupant, atTheLog ? home.logFile() : home.settingsFile());

            HostedEditorRun run;
            juce::String error;
            ASSERT_TRUE (run.start (error)) << error;
            EXPECT_EQ (run.close(), 0) << run.host.errorOutput();
            // A log read before it grew past the cap was a log within the cap, which may take lines.
            placed.expectLeftAlone (atTheLog);
        }
}
