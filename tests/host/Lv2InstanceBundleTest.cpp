/*
 * Loads the built LV2 into the test's process and runs it one block at a time, to see which
 * parameter values it writes and what its threads do. Lv2Instance finds the plug-in through lilv,
 * instantiates it, connects each port to a buffer it owns and activates it; runBlock then sets the
 * room for output, runs, and reads back the property of each patch:Set. A test has to check
 * isRunning before runBlock, because a failed load leaves instance null.
 */
#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/ProcessThreads.h"

namespace
{
constexpr const char* pluginUri = "https://halcyra.example/plugins/brisolt";
// Serves as the length of each run, the size of the audio buffers and the maximum told to the
// plug-in, so the three cannot differ.
constexpr uint32_t blockLength = 256;

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::scoped_lock lock (mutex);
        // Ids start at 1, since 0 means no id in LV2. A known URI keeps its id, as emplace then
        // inserts nothing: two new URIs get 1 and 2, and the first asked again gives 1.
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }

    // LV2 calls a plain C function, so the object travels as the handle and has to outlive the
    // instance.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); } };

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

// The built LV2 run in this process as a host runs it, block by block, with an output
// sequence of the capacity the host chooses for each block.
class Lv2Instance
{
public:
    Lv2Instance()
    {
        const auto folder = juce::File::addTrailingSeparator (BRISOLT_LV2_BUNDLE);
        auto* bundle = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            return;
        // The ports need their buffers before the first run, and LV2 wants activate called before
        // run.
        connectPorts();
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool isRunning() const { return instance != nullptr; }

    int numberOfWritableProperties() const
    {
        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* properties = lilv_plugin_get_value (plugin, writable);
        const auto count = (int) lilv_nodes_size (properties);
        lilv_nodes_free (properties);
        lilv_node_free (writable);
        return count;
    }

    // One block; gives the properties of the patch:Set messages the plug-in wrote.
    std::vector<LV2_URID> runBlock (uint32_t outputCapacity)
    {
        auto* output = reinterpret_cast<LV2_Atom_Sequence*> (outputBuffer.data());
        // The plug-in overwrites this header, so type and size are set again for each block. On
        // the way in the size is the room after the 8-byte atom header; on the way out it is the
        // length written.
        output->atom.type = sequenceType;
        output->atom.size = outputCapacity;
        lilv_instance_run (instance, blockLength);

        std::vector<LV2_URID> told;
        if (output->atom.type != sequenceType)
            return told;
        LV2_ATOM_SEQUENCE_FOREACH (output, event)
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (event->body.type != objectType || object->body.otype != patchSet)
                continue;
            // Stays null when the message has no such key; the 0 ends the list of keys.
            const LV2_Atom* property = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, 0);
            if (property != nullptr && property->type == uridType)
                told.push_back (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        }
        return told;
    }

private:
    void connectPorts()
    {
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        const auto ports = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (ports);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        // The plug-in is given addresses into both vectors, so they get their full size here and
        // must not be resized later. They are indexed by port number, which leaves some entries
        // unused.
        controls.resize (ports);
        audio.assign (ports, std::vector<float> (blockLength, 0.0f));

        for (uint32_t index = 0; index < ports; ++index)
        {
            // Audio and control ports are inputs or outputs as well, so the input class is asked
            // last and picks out just the remaining input ports, which get an event sequence.
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);
            if (lilv_port_is_a (plugin, port, audioClass))
                lilv_instance_connect_port (instance, index, audio[index].data());
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
                lilv_instance_connect_port (instance, index, &controls[index]);
            }
            else if (lilv_port_is_a (plugin, port, inputClass))
                lilv_instance_connect_port (instance, index, emptyInput());
            else
                lilv_instance_connect_port (instance, index, outputBuffer.data());
        }
        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);
    }

    LV2_Atom_Sequence* emptyInput()
    {
        auto* input = reinterpret_cast<LV2_Atom_Sequence*> (inputBuffer.data());
        input->atom.type = sequenceType;
        input->atom.size = sizeof (LV2_Atom_Sequence_Body);
        input->body = {};
        return input;
    }

    // Members are initialised in the order they stand: the ids need urids, the options need urids
    // and maxBlockLength, and the feature list needs the entries above it.
    UridMap urids;
    const LV2_URID sequenceType = urids.map (LV2_ATOM__Sequence);
    const LV2_URID objectType = urids.map (LV2_ATOM__Object);
    const LV2_URID uridType = urids.map (LV2_ATOM__URID);
    const LV2_URID patchSet = urids.map (LV2_PATCH__Set);
    const LV2_URID patchProperty = urids.map (LV2_PATCH__property);
    const int32_t maxBlockLength = (int32_t) blockLength;
    const LV2_Options_Option options[2] {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* const features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    LilvWorld* const world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    // Elements of 64 bits give the atoms the 8-byte alignment that LV2 requires.
    std::vector<uint64_t> inputBuffer = std::vector<uint64_t> (64);
    std::vector<uint64_t> outputBuffer = std::vector<uint64_t> (32768 / sizeof (uint64_t));
};

// One patch:Set of a float: event time, object header, two keys each with an 8-byte-padded atom.
constexpr uint32_t patchSetBytes = 8 + 16 + 2 * (8 + 16);
constexpr uint32_t fullCapacity = 32768 - sizeof (LV2_Atom);
} // namespace

// Ardour runs an LV2 once when it creates it, with an empty sequence of 8 bytes as the output.
TEST (Lv2InstanceBundle, ValuesABlockHadNoRoomForGoWithTheNextBlocks)
{
    Lv2Instance plugin;
    ASSERT_TRUE (plugin.isRunning());
    const auto properties = plugin.numberOfWritableProperties();
    ASSERT_GT (properties, 3);

    EXPECT_TRUE (plugin.runBlock (sizeof (LV2_Atom_Sequence_Body)).empty());
    // The size given is 16 + 3 * 72 = 232 bytes. Three messages with the 8-byte sequence body take
    // 224, and the 8 left over are too few for a fourth.
    const auto firstThree = plugin.runBlock (sizeof (LV2_Atom_Sequence) + 3 * patchSetBytes);
    EXPECT_EQ (firstThree.size(), 3u);
    const auto rest = plugin.runBlock (fullCapacity);
    EXPECT_EQ ((int) rest.size(), properties - 3);

    // The sizes alone would also match if one property came twice and another not at all; the set
    // rules that out.
    std::set<LV2_URID> told (firstThree.begin(), firstThree.end());
    told.insert (rest.begin(), rest.end());
    EXPECT_EQ ((int) told.size(), properties);
    EXPECT_TRUE (plugin.runBlock (fullCapacity).empty());
}

// A host loads an LV2 and leaves it: nothing of it wakes while nothing comes, and its threads
// end with the last instance. The framework's message thread looked for messages every millisecond.
TEST (Lv2InstanceBundle, NoThreadOfAnIdleInstanceKeepsWakingAndNoneOutlivesIt)
{
    // A sanitizer starts a helper thread with the first thread made; not ours to count.
    std::thread ([] {}).join();
    const auto before = threadsOfThisProcess();
    juce::StringArray ours;
    {
        Lv2Instance plugin;
        ASSERT_TRUE (plugin.isRunning());
        plugin.runBlock (fullCapacity);
        juce::Thread::sleep (300);
        // The framework's timer thread serves the slow timers of every instance.
        for (const auto& id : threadsStartedSince (before))
            if (threadName (id) != "JUCE Timer")
                ours.add (id);
        // Without a thread to watch, the checks below would pass with nothing tested.
        ASSERT_FALSE (ours.isEmpty());

        const auto wakeUpsBefore = wakeUpsOf (ours);
        juce::Thread::sleep (1000);
        // The bound is for the threads together: two may wake 8 times in the second, where a
        // single one waking every millisecond would make about 1000.
        EXPECT_LE (wakeUpsOf (ours) - wakeUpsBefore, 4 * ours.size()) << ours.joinIntoString (" ");
    }
    // The instance ended with the block above, so a thread still listed here has outlived it.
    for (const auto& id : ours)
        EXPECT_FALSE (threadsOfThisProcess().contains (id)) << threadName (id);
}
