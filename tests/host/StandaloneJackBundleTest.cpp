#include <gtest/gtest.h>

#include "TestSupport.h"
#include "host/StandaloneRun.h"
#include "services/TemporaryConfigHome.h"
#include "support/DummyJackServer.h"
#include "support/VirtualDisplay.h"

// The Standalone on a JACK server of the test's own (the dummy driver needs no sound card),
// and on a machine where no server runs.

namespace
{
// A server name of this test alone, where no server runs.
juce::String unusedServerName()
{
    return "brisolt-test-" + juce::String (getpid());
}

juce::StringArray jackPorts (const juce::String& server)
{
    juce::StringArray ports;
    const auto run = runProgram ({ "jack_lsp", "-s", server }, 10000);
    if (run.exitCode == 0)
        ports.addLines (run.output);
    ports.removeEmptyStrings();
    return ports;
}

// The Standalone's own settings choose JACK, as its audio settings panel saves them.
void chooseJack (const TemporaryConfigHome& home)
{
    home.configRoot().createDirectory();
    home.configRoot().getChildFile ("Brisolt.settings").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
        "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>\n"
        "  </VALUE>\n</PROPERTIES>\n");
}

// Points the Standalone's JACK library and the JACK tools at the server name for the life of a
// test; a tool that finds no server yet must not start one of its own under that name.
struct DefaultJackServer
{
    explicit DefaultJackServer (const juce::String& name)
    {
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
    }
    ~DefaultJackServer()
    {
        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
    }
};
} // namespace

TEST (StandaloneJackBundle, OpensTheJackLibraryOnlyWhenItLooksForDevices)
{
    const auto run = runProgram ({ "readelf", "--dynamic", BRISOLT_STANDALONE_PROGRAM });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("libasound")) << run.output;
    EXPECT_FALSE (run.output.contains ("libjack")) << run.output;
}

WINDOW_TEST (StandaloneJackBundle, ConnectsToARunningServerAndShowsItsPortsThere)
{
    const TemporaryConfigHome home;
    chooseJack (home);
    DummyJackServer jackd;
    juce::String error;
    ASSERT_TRUE (jackd.start (256, error)) << "the dummy server did not start: " << error;
    const auto server = jackd.name();
    const DefaultJackServer useServer (server);

    StandaloneRun run;
    ASSERT_TRUE (run.start (error)) << error;
    juce::StringArray ports;
    EXPECT_TRUE (pollUntil ([&] {
        ports = jackPorts (server);
        return ports.contains ("Brisolt:in_1") && ports.contains ("Brisolt:out_2");
    }, 20000)) << ports.joinIntoString (" ");

    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
    EXPECT_EQ (jackd.stop(), 0) << jackd.errorOutput();
}

WINDOW_TEST (StandaloneJackBundle, StartsAndClosesWhereNoServerRuns)
{
    const TemporaryConfigHome home;
    chooseJack (home);
    const DefaultJackServer useServer (unusedServerName());
    ASSERT_TRUE (jackPorts (unusedServerName()).isEmpty());

    StandaloneRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;
    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
}
