/*
 * Reads the built LV2 bundle's description and compares it with a processor created in the test,
 * so that what hosts read and the plug-in's own parameters agree. BundleWorld loads the data and
 * owns the nodes that uri, values and value hand out; what the tests take straight from lilv as
 * their own they free themselves. Two further tests run programs: lv2_validate over the bundle's
 * Turtle files, and the project's host, whose saved state is read back into a fresh processor.
 */
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include "TestSupport.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr const char* pluginUri = "https://halcyra.example/plugins/brisolt";

// The built bundle's own description, read with lilv as hosts read it.
class BundleWorld
{
public:
    BundleWorld()
    {
        // The system's LV2 folder holds the plug-in classes; the built bundle is loaded on its own.
        auto* systemPath = lilv_new_string (world, "/usr/lib/lv2");
        // Has to be set before lilv_world_load_all, which searches this path.
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, systemPath);
        lilv_node_free (systemPath);
        lilv_world_load_all (world);
        // lilv wants a bundle's URI to end in a slash.
        const auto folder = juce::File::addTrailingSeparator (BRISOLT_LV2_BUNDLE);
        auto* bundle = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = uriNode (pluginUri);
        // Null when the plug-in is not found, so a test has to assert plugin before it uses it.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~BundleWorld()
    {
        // The nodes belong to the world and have to go before it.
        for (auto* node : nodes)
            lilv_node_free (node);
        lilv_world_free (world);
    }

    // The result lives as long as this object and must not be freed by the caller.
    const LilvNode* uri (const char* text) { return nodes.emplace_back (uriNode (text)); }

    // Every value of the subject's predicate; owned by the world.
    std::vector<const LilvNode*> values (const LilvNode* subject, const char* predicate)
    {
        auto* found = lilv_world_find_nodes (world, subject, uri (predicate), nullptr);
        std::vector<const LilvNode*> result;
        // The first word here is the collection type from which the lilv macro builds its calls,
        // not the member of the same name. The elements are freed with found, so copies are kept.
        LILV_FOREACH (nodes, i, found)
            result.push_back (nodes.emplace_back (lilv_node_duplicate (lilv_nodes_get (found, i))));
        lilv_nodes_free (found);
        return result;
    }

    // Null when there is no value, and the first one found when there are several.
    const LilvNode* value (const LilvNode* subject, const char* predicate)
    {
        const auto all = values (subject, predicate);
        return all.empty() ? nullptr : all.front();
    }

    LilvWorld* const world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;

private:
    LilvNode* uriNode (const char* text) const { return lilv_new_uri (world, text); }

    std::vector<LilvNode*> nodes;
};

constexpr const char* lv2 = "http://lv2plug.in/ns/lv2core#";

juce::String lv2Term (const char* term) { return juce::String (lv2) + term; }

// A missing node reads as empty text, so a comparison with an expected text fails instead of
// reading through null.
juce::String text (const LilvNode* node) { return node == nullptr ? juce::String() : juce::String::fromUTF8 (lilv_node_as_string (node)); }
} // namespace

TEST (Lv2DescriptionBundle, EveryScalePointIsAPlainValueInRangeLabelledByThePluginsTextForIt)
{
    BundleWorld bundle;
    ASSERT_NE (bundle.plugin, nullptr);
    VorlaneAudioProcessor processor;

    auto* writable = lilv_plugin_get_value (bundle.plugin, bundle.uri ("http://lv2plug.in/ns/ext/patch#writable"));
    // The equal count catches a parameter that the description leaves out, which the loop over the
    // properties could not notice.
    ASSERT_EQ ((int) lilv_nodes_size (writable), processor.getParameters().size());
    int labelledParameters = 0;
    LILV_FOREACH (nodes, i, writable)
    {
        const auto* property = lilv_nodes_get (writable, i);
        // The property's URI ends in a colon and the parameter's id, such as "threshold".
        const auto id = text (property).fromLastOccurrenceOf (":", false, false);
        SCOPED_TRACE (id.toStdString());
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[processor.apvts.getParameter (id)->getParameterIndex()]);
        ASSERT_NE (parameter, nullptr);

        const auto minimum = lilv_node_as_float (bundle.value (property, (lv2Term ("minimum")).toRawUTF8()));
        const auto maximum = lilv_node_as_float (bundle.value (property, (lv2Term ("maximum")).toRawUTF8()));
        // A switch is discrete too, so isBoolean has to be asked before isDiscrete.
        const auto range = text (bundle.value (property, "http://www.w3.org/2000/01/rdf-schema#range"));
        // Hosts show a boolean as a toggle and an integer in steps; LV2 gives port properties to ports only.
        EXPECT_EQ (range, parameter->isBoolean()    ? "http://lv2plug.in/ns/ext/atom#Bool"
                          : parameter->isDiscrete() ? "http://lv2plug.in/ns/ext/atom#Int"
                                                    : "http://lv2plug.in/ns/ext/atom#Float");
        EXPECT_TRUE (bundle.values (property, lv2Term ("portProperty").toRawUTF8()).empty());

        const auto points = bundle.values (property, lv2Term ("scalePoint").toRawUTF8());
        // A switch has two steps and so two points; a continuous parameter has none.
        EXPECT_EQ ((int) points.size(), parameter->isDiscrete() ? parameter->getNumSteps() : 0);
        for (const auto* point : points)
        {
            const auto value = lilv_node_as_float (bundle.value (point, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value"));
            const auto label = text (bundle.value (point, "http://www.w3.org/2000/01/rdf-schema#label"));
            EXPECT_GE (value, minimum) << label;
            EXPECT_LE (value, maximum) << label;
            // The point holds a plain value while getText takes a normalised one: 3 for
            // oversampling is converted first and then has to read "8x".
            EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (value), 100), label) << value;
        }
        labelledParameters += points.empty() ? 0 : 1;
    }
    lilv_nodes_free (writable);
    // Four choices and eight switches.
    EXPECT_EQ (labelledParameters, 12);
}

TEST (Lv2DescriptionBundle, IsALimiterWithNoUnnamedPresetAndNoEmptyAddress)
{
    BundleWorld bundle;
    ASSERT_NE (bundle.plugin, nullptr);

    const auto* pluginClass = lilv_plugin_get_class (bundle.plugin);
    EXPECT_EQ (text (lilv_plugin_class_get_uri (pluginClass)), lv2Term ("LimiterPlugin"));

    auto* presets = lilv_plugin_get_related (bundle.plugin, bundle.uri ("http://lv2plug.in/ns/ext/presets#Preset"));
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // A preset's label may stand in a file of its own, which lilv reads only when told to load
        // the resource.
        lilv_world_load_resource (bundle.world, preset);
        EXPECT_TRUE (text (bundle.value (preset, "http://www.w3.org/2000/01/rdf-schema#label")).isNotEmpty()) << text (preset);
    }
    lilv_nodes_free (presets);

    auto* email = lilv_plugin_get_author_email (bundle.plugin);
    // An absent address is null; an empty one would still be a node and fail here.
    EXPECT_EQ (email, nullptr) << text (email);
    lilv_node_free (email);
    auto* author = lilv_plugin_get_author_name (bundle.plugin);
    EXPECT_EQ (text (author), "Halcyra");
    lilv_node_free (author);
}

TEST (Lv2DescriptionBundle, Lv2ValidateFindsNoError)
{
    juce::StringArray args { "lv2_validate" };
    for (const auto& file : juce::File (BRISOLT_LV2_BUNDLE).findChildFiles (juce::File::findFiles, false, "*.ttl"))
        args.add (file.getFullPathName());
    // The program's name and three Turtle files; a missing file would otherwise only leave less to
    // validate.
    ASSERT_EQ (args.size(), 4);

    const auto run = runProgram (args);
    EXPECT_TRUE (run.output.contains ("Found 0 errors")) << run.output;
    EXPECT_FALSE (run.output.contains ("error:")) << run.output;
}

// The project's host sets every choice and switch of the LV2 by its label; the state the plug-in
// saves holds exactly those.
TEST (Lv2DescriptionBundle, ProjectHostSetsEachChoiceByItsLabel)
{
    // JUCE picks an unused name and makes no file, so the check below shows that the host wrote
    // one.
    const auto saveFile = juce::File::createTempFile (".ttl");
    const std::map<juce::String, juce::String> set { { "modeChoice", "Hot" },    { "oversampling", "8x" },
                                                     { "ditherMode", "Neutral" }, { "softSatMode", "Type B" },
                                                     { "globalBypassed", "On" },  { "truePeakAware", "On" } };
    juce::StringArray args { BRISOLT_HOST_PROGRAM, "state", BRISOLT_LV2_BUNDLE, "--save", saveFile.getFullPathName() };
    for (const auto& [id, label] : set)
        args.add (id + "=" + label);
    const auto run = runProgram (args);
    ASSERT_TRUE (saveFile.existsAsFile()) << run.output;

    // The host keeps the plug-in's own state as a string of the LV2 state.
    const auto saved = saveFile.loadFileAsString();
    saveFile.deleteFile();
    // Takes the text between the first pair of quotes after the key: StateString> "abc" gives abc.
    const auto encoded = saved.fromFirstOccurrenceOf ("StateString>", false, false)
                              .fromFirstOccurrenceOf ("\"", false, false)
                              .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock state;
    // This is MemoryBlock's own encoding, not standard base64, so the same class has to decode it.
    ASSERT_TRUE (state.fromBase64Encoding (encoded)) << saved;

    VorlaneAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    for (const auto& [id, label] : set)
        EXPECT_EQ (processor.apvts.getParameter (id)->getCurrentValueAsText(), label) << id;
}
