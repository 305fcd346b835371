#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "TestSupport.h"
#include "support/PipedProcess.h"
#include "support/VirtualDisplay.h"

// The LV2 in jalv, the reference LV2 host, with its generic controls on a display of the test's own.

namespace
{
// A JACK server of the test's own on the dummy driver, which jalv and its children find through
// the environment; stopped by its process id.
class DummyJackServer
{
public:
    bool start (juce::String& error)
    {
        const auto name = "brisolt-test-" + juce::String (getpid());
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        if (! server.start ({ "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "1024" }))
        {
            error = "jackd does not start";
            return false;
        }
        const auto waited = runProgram ({ "jack_wait", "--server", name, "--wait", "--timeout", "20" });
        error = waited.output + server.errorOutput();
        return waited.exitCode == 0;
    }

private:
    PipedProcess server;
};

// The properties of the plug-in's own patch:Set messages in jalv's dump, in order.
juce::StringArray propertiesSetByThePlugin (const juce::StringArray& dump)
{
    juce::StringArray properties;
    bool fromThePlugin = false;
    for (const auto& line : dump)
    {
        if (line.startsWith ("## "))
            fromThePlugin = line.startsWith ("## Plugin => UI");
        else if (fromThePlugin && line.contains ("patch:property <"))
            properties.add (line.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf (">", false, false));
    }
    return properties;
}
} // namespace

WINDOW_TEST (JalvMessagesBundle, TellsEachValueWhenAskedAndNothingMoreWhileNothingChanges)
{
    DummyJackServer jack;
    juce::String error;
    ASSERT_TRUE (jack.start (error)) << error;
    ::setenv ("LV2_PATH", juce::File (BRISOLT_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1);

    // The host sets Global Bypass before the first block; the plug-in must not overwrite it.
    PipedProcess jalv;
    ASSERT_TRUE (jalv.start ({ "jalv.gtk3", "-d", "-c", "brisolt_globalBypassed=1", "https://halcyra.example/plugins/brisolt" }));
    juce::String line;
    jalv.waitForLine ([] (const juce::String&) { return false; }, 10000, line);
    jalv.signal (SIGINT);
    EXPECT_EQ (jalv.waitForExit (20000), 0) << jalv.errorOutput();
    while (jalv.readLine (line, 1000))
        continue;

    const auto dump = jalv.lines();
    const auto properties = propertiesSetByThePlugin (dump);
    // Every value at the first block, and again for the generic UI's patch:Get: twenty parameters
    // told at most twice each, where one message a block makes about 470 in ten seconds.
    EXPECT_GE (properties.size(), 20) << dump.joinIntoString ("\n");
    EXPECT_LE (properties.size(), 40) << properties.joinIntoString (" ");
    for (const auto* id : { "threshold", "modeChoice", "globalBypassed", "oversampling" })
    {
        const auto told = std::count (properties.begin(), properties.end(), juce::String (id));
        EXPECT_GE (told, 1) << id;
        EXPECT_LE (told, 2) << id;
    }

    // Every message of Global Bypass, the host's and the plug-in's, holds the host's value.
    for (int i = 0; i + 1 < dump.size(); ++i)
        if (dump[i].contains ("brisolt:globalBypassed>"))
            EXPECT_TRUE (dump[i + 1].contains ("patch:value \"1.0\"")) << dump[i + 1];
}
