/*
 * Runs the project's host program as a separate process on the built LV2 and VST3 bundles and
 * compares the JSON it prints with what a processor built inside the test reports. One helper runs
 * the host and parses its output, another judges the result, and the parameterised tests send both
 * formats through them. The remaining tests cover what belongs to one format: categories and mono
 * for VST3, refused bundles and the lv2ls and lv2info tools for LV2.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UnrelatedLv2Bundle.h"
#include "services/TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"

namespace
{
juce::StringArray expectedParameterNames()
{
    // The names come from a live processor, so a parameter added to the plug-in needs no second
    // list here. They stand in the processor's own order, which the VST3 and data file comparisons
    // rely on.
    VorlaneAudioProcessor processor;
    juce::StringArray names;
    for (auto* parameter : processor.getParameters())
        names.add (parameter->getName (100));
    return names;
}

// A failed run is recorded but does not end the test, since ASSERT macros cannot be used in a
// function that returns a value. Output that does not parse gives a void var, whose properties
// read as empty or zero, so the caller's checks fail too.
juce::var hostInfo (const juce::String& bundle, const juce::StringArray& extra = {})
{
    juce::StringArray args { BRISOLT_HOST_PROGRAM, "info", bundle };
    args.addArray (extra);
    const auto run = runProgram (args);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    return juce::JSON::parse (run.output);
}

// JUCE's LV2 host lists parameters by URI and adds the lv2:enabled port as "Bypass".
juce::StringArray hostedParameterNames (const juce::var& info, bool lv2)
{
    juce::StringArray names;
    // Without a parameter array the list stays empty and the caller's comparison fails.
    if (const auto* parameters = info["parameters"].getArray())
        for (const auto& parameter : *parameters)
            if (! (lv2 && parameter["id"].toString() == "sym:enabled"))
                names.add (parameter["name"].toString());
    if (lv2)
        names.sort (false);
    return names;
}

void expectBrisoltLoaded (const juce::var& info, int channels, bool lv2)
{
    EXPECT_EQ (info["name"].toString(), "Brisolt");
    EXPECT_EQ ((int) info["inputChannels"], channels);
    EXPECT_EQ ((int) info["outputChannels"], channels);
    EXPECT_FALSE ((bool) info["acceptsMidi"]);

    // Both sides get the same case-sensitive sort for LV2, so only the set of names counts there.
    // For VST3 neither side is sorted, and a changed order fails as well.
    auto expected = expectedParameterNames();
    if (lv2)
        expected.sort (false);
    EXPECT_EQ (hostedParameterNames (info, lv2).joinIntoString ("|"), expected.joinIntoString ("|"));

    // The level check needs processed audio to mean anything. A sine of amplitude 0.25 has an RMS
    // of about 0.177, so results from about 0.157 to 0.197 pass, roughly 1 dB either way.
    EXPECT_GT ((int) info["processedSamples"], 0);
    // Audio passes through: a 0.25 amplitude sine keeps its level.
    EXPECT_NEAR ((double) info["outputRms"], 0.25 / std::sqrt (2.0), 0.02);
}

struct BundleCase
{
    // Also used as the test's name suffix, so it may hold only characters GoogleTest accepts in a
    // name.
    const char* format;
    const char* bundle;
};

class HostedBundle : public testing::TestWithParam<BundleCase> {};
} // namespace

TEST_P (HostedBundle, ProjectHostLoadsItAndProcessesStereo)
{
    const bool lv2 = juce::String (GetParam().format) == "LV2";
    const auto bundle = lv2 ? UnrelatedLv2Bundle::besideBuiltBundle() : juce::String (GetParam().bundle);
    const auto info = hostInfo (bundle);
    expectBrisoltLoaded (info, 2, lv2);
    if (lv2)
        EXPECT_EQ (info["uri"].toString(), "https://halcyra.example/plugins/brisolt");
    // The first run leaves rate and block size to the host program's defaults; this one sets both.
    expectBrisoltLoaded (hostInfo (bundle, { "--rate", "44100", "--block", "256" }), 2, lv2);
}

// Hosts show their standard output and error to their users: a plug-in's lines go to its own log.
TEST_P (HostedBundle, LogLinesGoToThePluginsOwnLogFileAndNothingToTheHostsOutput)
{
    // Must exist before the host starts, so that the plug-in's log lands in the folder read below.
    const TemporaryConfigHome home;
    const auto run = runProgram ({ BRISOLT_HOST_PROGRAM, "info", GetParam().bundle });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.startsWith ("{") && juce::JSON::parse (run.output).isObject()) << run.output;

    const auto log = home.settingsFolder().getChildFile ("Brisolt.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("Checking factory presets directory: ")) << log;
    EXPECT_TRUE (log.contains ("prepareToPlay called")) << log;
}

// Hosts sort plug-ins by the module's category list.
TEST (VST3Bundle, ModuleDeclaresExactlyTheDynamicsCategories)
{
    EXPECT_EQ (hostInfo (BRISOLT_VST3_BUNDLE)["category"].toString(), "Fx|Dynamics|Mastering");
}

// An LV2 bundle fixes its port count, so mono is a VST3 matter.
TEST (VST3Bundle, ProjectHostProcessesMono)
{
    expectBrisoltLoaded (hostInfo (BRISOLT_VST3_BUNDLE, { "--channels", "1", "--rate", "44100", "--block", "256" }), 1, false);
}

// The last argument names each case by its format, as in
// Formats/HostedBundle.ProjectHostLoadsItAndProcessesStereo/LV2.
INSTANTIATE_TEST_SUITE_P (Formats, HostedBundle,
                          testing::Values (BundleCase { "LV2", BRISOLT_LV2_BUNDLE }, BundleCase { "VST3", BRISOLT_VST3_BUNDLE }),
                          [] (const auto& info) { return std::string (info.param.format); });

TEST (LV2Bundle, ProjectHostRefusesABundleWithoutAPlugin)
{
    const juce::TemporaryFile folder;
    const auto bundle = folder.getFile().getChildFile ("Empty.lv2");
    struct Case
    {
        const char* name;
        // Null means that no manifest.ttl is written at all, which is not the same case as an
        // empty one.
        const char* manifest;
    };
    for (const auto& [name, manifest] : { Case { "no manifest", nullptr },
                                          Case { "no plug-in declared", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n" },
                                          Case { "unreadable manifest", "<http://aaa.example/plugins/x> a lv2:Plugin ;;; (" } })
    {
        SCOPED_TRACE (name);
        // Clears the manifest of the case before; on the first pass there is nothing to delete.
        bundle.deleteRecursively();
        ASSERT_TRUE (bundle.createDirectory());
        if (manifest != nullptr)
            bundle.getChildFile ("manifest.ttl").replaceWithText (manifest);

        const auto run = runProgram ({ BRISOLT_HOST_PROGRAM, "info", bundle.getFullPathName() });
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("no plug-in found in " + bundle.getFullPathName())) << run.output;
    }
    // The temporary file object deletes its path as a single file, which does not work on a folder
    // with content, so the whole tree is removed here.
    folder.getFile().deleteRecursively();
}

TEST (LV2Bundle, Lv2InfoFindsThePluginWithItsParameters)
{
    // LV2 tools search inside the folders that LV2_PATH names, so it gets the bundle's parent
    // rather than the bundle. The programs started below inherit it.
    const auto bundle = juce::File (BRISOLT_LV2_BUNDLE);
    ::setenv ("LV2_PATH", bundle.getParentDirectory().getFullPathName().toRawUTF8(), 1);

    const auto list = runProgram ({ "lv2ls" });
    ASSERT_EQ (list.exitCode, 0) << list.output;
    ASSERT_TRUE (list.output.contains ("https://halcyra.example/plugins/brisolt")) << list.output;

    const auto info = runProgram ({ "lv2info", "https://halcyra.example/plugins/brisolt" });
    ASSERT_EQ (info.exitCode, 0) << info.output;
    EXPECT_TRUE (info.output.contains ("Name:              Brisolt")) << info.output;
    EXPECT_TRUE (info.output.contains ("Brisolt.lv2/dsp.ttl")) << info.output;

    // lv2info does not print patch parameters; they stand in the data file it names.
    const auto ttl = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    juce::StringArray labels;
    for (auto rest = ttl; rest.contains ("a lv2:Parameter ;");)
    {
        // Each pass cuts the text just behind the next marker, so the loop ends when none is left.
        // The first label after the marker is taken: a parameter labelled "Width" adds Width. The
        // label must therefore follow the type statement in the data file.
        rest = rest.fromFirstOccurrenceOf ("a lv2:Parameter ;", false, false);
        labels.add (rest.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    }
    // Nothing is sorted here, so the data file must list the parameters in the processor's order.
    EXPECT_EQ (labels, expectedParameterNames());
}
