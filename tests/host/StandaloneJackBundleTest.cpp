#include <gtest/gtest.h>

#include <signal.h>

#include "TestSupport.h"
#include "host/StandaloneRun.h"
#include "services/TemporaryConfigHome.h"
#include "support/VirtualDisplay.h"

// The Standalone on a JACK server of the test's own (the dummy driver needs no sound card),
// and on a machine where no server runs.

namespace
{
// A server name of this test alone, so no other JACK user on the machine is reached.
juce::String serverName()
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
    const auto server = serverName();
    const DefaultJackServer useServer (server);

    PipedProcess jackd;
    ASSERT_TRUE (jackd.start ({ "jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" }));
    ASSERT_TRUE (pollUntil ([&] { return jackPorts (server).contains ("system:playback_1"); }, 20000))
        << "the dummy server did not start: " << jackd.errorOutput();

    StandaloneRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;
    juce::StringArray ports;
    EXPECT_TRUE (pollUntil ([&] {
        ports = jackPorts (server);
        return ports.contains ("Brisolt:in_1") && ports.contains ("Brisolt:out_2");
    }, 20000)) << ports.joinIntoString (" ");

    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
    jackd.signal (SIGTERM);
    EXPECT_EQ (jackd.waitForExit (20000), 0) << jackd.errorOutput();
}

WINDOW_TEST (StandaloneJackBundle, StartsAndClosesWhereNoServerRuns)
{
    const TemporaryConfigHome home;
    chooseJack (home);
    const DefaultJackServer useServer (serverName());
    ASSERT_TRUE (jackPorts (serverName()).isEmpty());

    StandaloneRun run;
    juce::String error;
    ASSERT_TRUE (run.start (error)) << error;
    EXPECT_EQ (run.close(), 0) << run.app.errorOutput();
}
