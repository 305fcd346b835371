#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "TestSupport.h"
#include "processor/PluginProcessor.h"
#include "support/DummyJackServer.h"
#include "support/PipedProcess.h"
#include "support/VirtualDisplay.h"

// The LV2 in jalv, the reference LV2 host, with its generic controls on a display of the test's own.

namespace
{
constexpr const char* pluginUri = "https://halcyra.example/plugins/brisolt";

// jalv's dump of the messages between the plug-in and jalv's generic controls, over the time.
juce::StringArray runJalv (const juce::StringArray& options, int milliseconds)
{
    DummyJackServer jack;
    juce::String error;
    if (! jack.start (1024, error))
        return { "no JACK server: " + error };
    // jalv and its children find the server through the environment.
    ::setenv ("JACK_DEFAULT_SERVER", jack.name().toRawUTF8(), 1);
    ::setenv ("LV2_PATH", juce::File (BRISOLT_LV2_BUNDLE).getParentDirectory().getFullPathName().toRawUTF8(), 1);

    PipedProcess jalv;
    juce::StringArray args { "jalv.gtk3", "--generic-ui", "--dump" };
    args.addArray (options);
    args.add (pluginUri);
    if (! jalv.start (args))
        return { "jalv does not start" };
    juce::String line;
    jalv.waitForLine ([] (const juce::String&) { return false; }, milliseconds, line);
    jalv.signal (SIGINT);
    EXPECT_EQ (jalv.waitForExit (20000), 0) << jalv.errorOutput();
    while (jalv.readLine (line, 1000))
        continue;
    return jalv.lines();
}

struct PatchSet
{
    juce::String property, value;
};

// The plug-in's own patch:Set messages in jalv's dump, in order: the property's name and the value's text.
std::vector<PatchSet> setsByThePlugin (const juce::StringArray& dump)
{
    std::vector<PatchSet> sets;
    bool fromThePlugin = false;
    for (int i = 0; i + 1 < dump.size(); ++i)
    {
        if (dump[i].startsWith ("## "))
            fromThePlugin = dump[i].startsWith ("## Plugin => UI");
        else if (fromThePlugin && dump[i].contains ("patch:property <"))
            sets.push_back ({ dump[i].fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf (">", false, false),
                              dump[i + 1].fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false) });
    }
    return sets;
}

long countOf (const std::vector<PatchSet>& sets, const juce::String& property)
{
    return std::count_if (sets.begin(), sets.end(), [&] (const PatchSet& set) { return set.property == property; });
}

juce::String lastValueOf (const std::vector<PatchSet>& sets, const juce::String& property)
{
    juce::String value;
    for (const auto& set : sets)
        if (set.property == property)
            value = set.value;
    return value;
}
} // namespace

WINDOW_TEST (JalvMessagesBundle, TellsEachValueWhenAskedAndNothingMoreWhileNothingChanges)
{
    // The host sets Global Bypass before the first block; the plug-in must not overwrite it.
    const auto dump = runJalv ({ "--control", "brisolt_globalBypassed=1" }, 10000);
    const auto sets = setsByThePlugin (dump);
    // Every value at the first block, and again for jalv's patch:Get: twenty parameters told at
    // most twice each, where one message a block makes about 470 in ten seconds.
    EXPECT_GE (sets.size(), 20u) << dump.joinIntoString ("\n");
    EXPECT_LE (sets.size(), 40u) << dump.joinIntoString ("\n");
    for (const auto* id : { "threshold", "modeChoice", "globalBypassed", "oversampling" })
    {
        EXPECT_GE (countOf (sets, id), 1) << id;
        EXPECT_LE (countOf (sets, id), 2) << id;
    }

    // Every message of Global Bypass, the host's and the plug-in's, holds the host's value.
    for (int i = 0; i + 1 < dump.size(); ++i)
        if (dump[i].contains ("brisolt:globalBypassed>"))
            EXPECT_TRUE (dump[i + 1].contains ("patch:value \"1.0\"")) << dump[i + 1];
}

WINDOW_TEST (JalvMessagesBundle, TellsTheValuesOfAStateItRestores)
{
    VorlaneAudioProcessor saving;
    for (const auto& [id, text] : { std::pair { "modeChoice", "Hot" }, { "oversampling", "8x" }, { "threshold", "8" } })
    {
        auto* parameter = saving.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    juce::MemoryBlock state;
    saving.getStateInformation (state);

    // A state folder as jalv saves one: the plug-in's state string under its own key.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    folder.getFile().getChildFile ("state.ttl").replaceWithText (
        juce::String ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                      "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                      "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                      "<> a pset:Preset ;\n"
                      "    lv2:appliesTo <") + pluginUri + "> ;\n"
        "    state:state [ <" + pluginUri + ":StateString> \"" + state.toBase64Encoding() + "\" ] .\n");

    const auto sets = setsByThePlugin (runJalv ({ "--load", folder.getFile().getFullPathName() }, 6000));
    EXPECT_EQ (lastValueOf (sets, "modeChoice"), "4.0");
    EXPECT_EQ (lastValueOf (sets, "oversampling"), "3.0");
    EXPECT_EQ (lastValueOf (sets, "threshold"), "8.0");
    folder.getFile().deleteRecursively();
}
