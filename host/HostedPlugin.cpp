/*
 * Loads one LV2 or VST3 bundle and drives the plug-in in it as a host would. A bundle path passes
 * through format choice and identifier lookup to a created instance, which is then owned by the
 * returned object. After loading, prepare() settles channel layout, rate and block size and picks
 * one of three pacings: offline, by the clock, or back to back from a second thread. The render
 * calls rely on those stored settings and end in one block loop, which also sends timed parameter
 * changes. Text and values are converted both ways, with labels read from an LV2 bundle's own data
 * taking precedence over the plug-in's text.
 */
#include "HostedPlugin.h"

#include <lilv/lilv.h>

namespace
{
// The extension decides, without regard to case. Other extensions give an empty pointer, which
// load() turns into its error message.
std::unique_ptr<juce::AudioPluginFormat> formatFor (const juce::File& bundle)
{
    if (bundle.hasFileExtension ("lv2"))
        return std::make_unique<juce::LV2PluginFormat>();
    if (bundle.hasFileExtension ("vst3"))
        return std::make_unique<juce::VST3PluginFormat>();
    return {};
}

// The URIs of the plug-ins the bundle's own manifest declares, read in a world of its own:
// JUCE's LV2 host also loads every LV2 folder of the system, so its list holds other plug-ins.
juce::StringArray urisDeclaredIn (const juce::File& bundle)
{
    // This world stays empty but for the one bundle loaded below, so listing all its plug-ins
    // lists just the bundle's own.
    auto* world = lilv_world_new();
    // lilv wants a bundle's URI to name the folder with its closing slash; relative URIs in the
    // manifest resolve against it.
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    auto* bundleUri = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);

    // The strings are copied out of lilv's nodes, because those belong to the world and go when it
    // is freed below. The URI node of a plug-in is borrowed and must not be freed here.
    juce::StringArray uris;
    const auto* plugins = lilv_world_get_all_plugins (world);
    LILV_FOREACH (plugins, i, plugins)
        uris.add (juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i)))));

    lilv_node_free (bundleUri);
    lilv_world_free (world);
    return uris;
}

// The scale points of every parameter the plug-in declares, keyed as the framework's LV2 host
// names the parameter ("des:" and the parameter's URI).
std::map<juce::String, HostedPlugin::ScalePoints> scalePointsDeclaredIn (const juce::File& bundle, const juce::String& uri)
{
    // Stays empty when the bundle does not declare the URI; lookups then find no labels and fall
    // back to the plug-in's own texts.
    std::map<juce::String, HostedPlugin::ScalePoints> result;
    auto* world = lilv_world_new();
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    auto* bundleUri = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);

    // These nodes are made by this function and are released together at the end, before the world
    // they came from.
    auto* pluginUri = lilv_new_uri (world, uri.toRawUTF8());
    auto* writable = lilv_new_uri (world, "http://lv2plug.in/ns/ext/patch#writable");
    auto* scalePoint = lilv_new_uri (world, LILV_NS_LV2 "scalePoint");
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    auto* value = lilv_new_uri (world, LILV_NS_RDF "value");
    if (const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri))
    {
        auto* properties = lilv_plugin_get_value (plugin, writable);
        LILV_FOREACH (nodes, i, properties)
        {
            const auto* property = lilv_nodes_get (properties, i);
            auto* points = lilv_world_find_nodes (world, property, scalePoint, nullptr);
            // Looking the key up creates the entry, so a parameter without scale points gets an
            // empty list. textOf() therefore has to test for an empty list as well as for a
            // missing key.
            auto& entry = result["des:" + juce::String::fromUTF8 (lilv_node_as_uri (property))];
            LILV_FOREACH (nodes, j, points)
            {
                // lilv_world_get() hands back nodes the caller owns, null when the statement is
                // absent. A scale point lacking its label or its value is left out, and both
                // results are freed either way.
                auto* pointLabel = lilv_world_get (world, lilv_nodes_get (points, j), label, nullptr);
                auto* pointValue = lilv_world_get (world, lilv_nodes_get (points, j), value, nullptr);
                if (pointLabel != nullptr && pointValue != nullptr)
                    entry.emplace_back (juce::String::fromUTF8 (lilv_node_as_string (pointLabel)), lilv_node_as_float (pointValue));
                lilv_node_free (pointLabel);
                lilv_node_free (pointValue);
            }
            lilv_nodes_free (points);
        }
        lilv_nodes_free (properties);
    }

    for (auto* node : { pluginUri, writable, scalePoint, label, value, bundleUri })
        lilv_node_free (node);
    lilv_world_free (world);
    return result;
}

// Turns a bundle into what the format's findAllTypesForFile() expects: the path for VST3, where a
// given URI plays no part, and a plug-in URI for LV2. An empty result means that the bundle
// declares no plug-in or not the requested one, and load() reports it as nothing found.
juce::String loadIdentifier (const juce::File& bundle, juce::AudioPluginFormat& format, const juce::String& uri)
{
    if (! bundle.hasFileExtension ("lv2"))
        return bundle.getFullPathName();

    const auto uris = urisDeclaredIn (bundle);
    if (uris.isEmpty() || (uri.isNotEmpty() && ! uris.contains (uri)))
        return {};
    // JUCE's LV2 host ignores LV2_PATH: it finds plug-ins by URI on the search path it is given.
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, true);
    return uri.isNotEmpty() ? uri : uris[0];
}

// JUCE's VST3 client numbers parameters by the hash of their ID.
juce::String vst3IdFor (const juce::String& parameterId)
{
    // Clearing the top bit keeps the number within 31 bits: a hash of -1 is 0xffffffff as unsigned
    // and becomes 2147483647. The cast applies before the mask.
    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffff);
}

// The base class of parameters has no ID, so one that is not a hosted parameter yields an empty
// string.
juce::String idOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return {};
}
} // namespace

// Must be called on the message thread, since it runs that thread's dispatch loop and returns once
// the time is up.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{
// Runs the message loop until the clock reaches the time, as a real-time host's
// message thread runs while its audio thread waits for the next period.
void waitUntil (double millisecondCounter)
{
    // The clock is read again on each pass, because one dispatch may end a little early or late.
    // With 10.7 ms left, the first pass pumps 10 ms; the remaining 0.7 ms would truncate to 0, so
    // the lower limit makes it 1 ms.
    for (double left; (left = millisecondCounter - juce::Time::getMillisecondCounterHiRes()) > 0.0;)
        pumpMessages (juce::jmax (1, (int) left));
}
} // namespace

// Private, so that objects come from load() and hold an instance that was really created.
HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, std::map<juce::String, ScalePoints> scalePoints)
    : plugin (std::move (instance)), labelledValues (std::move (scalePoints))
{
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error, const juce::String& uri)
{
    // Each step below ends the load with a message in error and an empty pointer; for the instance
    // itself, JUCE fills in the message.
    auto format = formatFor (bundle);
    if (format == nullptr || ! bundle.exists())
    {
        error = "not an LV2 or VST3 bundle: " + bundle.getFullPathName();
        return {};
    }

    const auto identifier = loadIdentifier (bundle, *format, uri);
    juce::OwnedArray<juce::PluginDescription> found;
    if (identifier.isNotEmpty())
        format->findAllTypesForFile (found, identifier);
    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return {};
    }

    auto instance = format->createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
        return {};
    // For LV2 the identifier is the plug-in's URI, which picks the right plug-in's labels out of a
    // bundle that declares several.
    auto scalePoints = bundle.hasFileExtension ("lv2") ? scalePointsDeclaredIn (bundle, identifier)
                                                       : std::map<juce::String, ScalePoints>();
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance), std::move (scalePoints)));
}

// The first match in the plug-in's own order wins, and case counts. The suffix tests allow the
// last part of a long LV2 ID: "gain" finds an ID ending in "#gain", while "ain" does not, as a
// separator must come before the name. The result belongs to the plug-in; null means no match.
juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& nameOrId) const
{
    for (auto* parameter : plugin->getParameters())
    {
        const auto id = idOf (*parameter);
        if (parameter->getName (1024) == nameOrId || id == nameOrId || id == vst3IdFor (nameOrId)
            || id.endsWith (":" + nameOrId) || id.endsWith ("#" + nameOrId) || id.endsWith ("/" + nameOrId))
            return parameter;
    }
    return nullptr;
}

bool HostedPlugin::setParameterFromText (const juce::String& nameOrId, const juce::String& text, juce::String& error)
{
    auto* parameter = findParameter (nameOrId);
    if (parameter == nullptr)
    {
        error = "unknown parameter: " + nameOrId;
        return false;
    }

    // The parsed value is held within 0 to 1, the range of a normalised parameter, so text beyond
    // a parameter's limits lands on the nearer end.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValueForText (*parameter, text)));
    return true;
}

// Tries the labels from the bundle first, then the plug-in's own parser, and lets an exact choice
// text override the parser. Labels and choices match without regard to case.
float HostedPlugin::normalisedValueForText (juce::AudioProcessorParameter& parameter, const juce::String& text) const
{
    // An LV2 choice or switch given by its label takes the plain value of its scale point.
    const auto labelled = labelledValues.find (idOf (parameter));
    if (labelled != labelledValues.end())
        for (const auto& [label, value] : labelled->second)
            if (label.equalsIgnoreCase (text))
                return parameter.getValueForText (juce::String (value));

    float normalised = parameter.getValueForText (text);
    if (parameter.isDiscrete() && parameter.getNumSteps() > 1)
    {
        // Choices given by their text select the matching step.
        const auto& choices = parameter.getAllValueStrings();
        // Steps are spread evenly over 0 to 1: the third of four choices has index 2 and gives 2 /
        // 3, about 0.667. Text that is no choice, such as a number, keeps the parser's result.
        const int index = choices.indexOf (text, true);
        if (index >= 0)
            normalised = (float) index / (float) (choices.size() - 1);
    }
    return normalised;
}

juce::String HostedPlugin::textOf (juce::AudioProcessorParameter& parameter) const
{
    const auto labelled = labelledValues.find (idOf (parameter));
    if (labelled == labelledValues.end() || labelled->second.empty())
        return parameter.getCurrentValueAsText();

    // Both sides are compared as normalised values, since the scale points are in plain units.
    // With points at 0, 0.5 and 1 and a current value of 0.6, the distances are 0.6, 0.1 and 0.4,
    // so the middle label is shown. On a tie the earlier point wins.
    const auto distance = [&] (const auto& point)
    { return std::abs (parameter.getValueForText (juce::String (point.second)) - parameter.getValue()); };
    const auto nearest = std::min_element (labelled->second.begin(), labelled->second.end(),
                                           [&] (const auto& a, const auto& b) { return distance (a) < distance (b); });
    return nearest->first;
}

// Must succeed before any rendering, as the block loop uses the sizes stored here. The layout is
// settled first, because prepareToPlay() allocates for the channels in force.
bool HostedPlugin::prepare (int numChannels, double sampleRate, int blockSize, bool offline, bool backToBack)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // A plug-in with a fixed layout of its own (LV2 ports without channel designations) is taken
    // as it is when its main buses have the channel count.
    const auto fixed = plugin->getBusesLayout();
    if (! plugin->setBusesLayout (layout)
        && (fixed.getMainInputChannels() != numChannels || fixed.getMainOutputChannels() != numChannels))
        return false;

    plugin->setNonRealtime (offline);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    preparedBlockSize = blockSize;
    preparedSampleRate = sampleRate;
    // At most one of these two is true, and both are false offline, where backToBack has no
    // effect.
    pacedByTheClock = ! offline && ! backToBack;
    blocksBackToBack = ! offline && backToBack;
    // The plug-in resumes processing from a timer after preparation; blocks fed back to back
    // start at once, as a batch host's do.
    if (! blocksBackToBack)
        pumpMessages (50);
    return true;
}

juce::AudioBuffer<float> HostedPlugin::render (const juce::AudioBuffer<float>& input)
{
    const int channels = input.getNumChannels();
    // Read once, before the run, so the amount of padding and the amount removed agree. With 48000
    // input frames and a latency of 256, 48256 frames are processed and frames 256 to 48255 are
    // returned.
    const int latency = plugin->getLatencySamples();
    const int total = input.getNumSamples() + latency;

    juce::AudioBuffer<float> padded (channels, total);
    // A new AudioBuffer holds undefined samples. The silence after the input pushes the delayed
    // last frames out of the plug-in.
    padded.clear();
    for (int c = 0; c < channels; ++c)
        padded.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    renderRaw (padded);

    juce::AudioBuffer<float> output (channels, input.getNumSamples());
    for (int c = 0; c < channels; ++c)
        output.copyFrom (c, 0, padded, c, latency, input.getNumSamples());
    return output;
}

void HostedPlugin::renderRaw (juce::AudioBuffer<float>& audio)
{
    // Without changes the block loop has no parameter to fail on, so there is no error to pass on.
    juce::String unused;
    renderRaw (audio, {}, unused);
}

bool HostedPlugin::renderRaw (juce::AudioBuffer<float>& audio, const std::vector<ParameterChange>& changes, juce::String& error)
{
    if (! blocksBackToBack)
        return processBlocks (audio, changes, error);

    // The blocks come from an audio thread of their own, back to back, while this thread
    // serves the plug-in's messages as a host's message thread does.
    bool processed = false;
    // The lambda refers to locals and arguments of this call, which is sound because the call does
    // not return before the signal. The result is stored before signalling, so it is complete when
    // read. If no thread can be started, the blocks run on this one.
    if (! juce::Thread::launch ([&] { processed = processBlocks (audio, changes, error); rendered.signal(); }))
        return processBlocks (audio, changes, error);
    // A wait of 0 merely polls, leaving the time to the message loop. The event resets itself when
    // the wait succeeds, which readies it for the next render.
    while (! rendered.wait (0))
        pumpMessages (1);
    return processed;
}

// Works in place, and on a failing change returns at once with the blocks before it already
// processed. Back to back it runs on the second thread, so parameters are then set from there too.
bool HostedPlugin::processBlocks (juce::AudioBuffer<float>& audio, const std::vector<ParameterChange>& changes, juce::String& error)
{
    // A sorted copy lets the caller list changes in any order. The stable sort keeps changes for
    // the same frame in the order given, so the last one for a parameter prevails.
    auto pending = changes;
    std::stable_sort (pending.begin(), pending.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    auto next = pending.cbegin();

    const int channels = audio.getNumChannels();
    juce::AudioBuffer<float> block (channels, preparedBlockSize);
    juce::MidiBuffer midi;
    // Deadlines count from this one moment, so small waiting errors do not add up: at 48000 Hz the
    // block ending at frame 512 is due after 10.67 ms, the one ending at 1024 after 21.33 ms.
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    for (int start = 0; start < audio.getNumSamples();)
    {
        // Sends what is due by this frame. Afterwards the next change lies beyond start, so the
        // length below is at least 1 and the loop moves on.
        for (; next != pending.cend() && next->frame <= start; ++next)
            if (! setParameterFromText (next->nameOrId, next->text, error))
                return false;

        // A block ends at the prepared size, the end of the audio or the next change, whichever
        // comes first. With blocks of 512 and a change at frame 700, the blocks start at 0, 512
        // and 700, and the second has 188 frames.
        int length = juce::jmin (preparedBlockSize, audio.getNumSamples() - start);
        if (next != pending.cend())
            length = (int) juce::jmin ((juce::int64) length, next->frame - start);
        // The last argument reuses the memory allocated for a full block, so shorter blocks cost
        // no allocation.
        block.setSize (channels, length, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, audio, c, start, length);
        plugin->processBlock (block, midi);
        for (int c = 0; c < channels; ++c)
            audio.copyFrom (c, start, block, c, 0, length);
        start += length;

        // An audio thread waits for its next period even when it runs late, and that pause is
        // when other threads get the plug-in's callback lock (a suspension waits for it).
        if (pacedByTheClock)
            waitUntil (juce::jmax (startMs + 1000.0 * start / preparedSampleRate, juce::Time::getMillisecondCounterHiRes() + 1.0));
    }
    return true;
}

juce::var HostedPlugin::describe() const
{
    // The object is reference-counted; wrapping it in a juce::var on return takes over ownership,
    // as happens for each parameter's entry.
    auto* info = new juce::DynamicObject();
    info->setProperty ("name", plugin->getName());
    info->setProperty ("format", plugin->getPluginDescription().pluginFormatName);
    if (plugin->getPluginDescription().pluginFormatName == "LV2")
        info->setProperty ("uri", plugin->getPluginDescription().fileOrIdentifier);
    info->setProperty ("category", plugin->getPluginDescription().category);
    // Latency and parameter values are those at the time of the call, so a caller who wants them
    // after processing must render first.
    info->setProperty ("latencySamples", plugin->getLatencySamples());
    info->setProperty ("inputChannels", plugin->getTotalNumInputChannels());
    info->setProperty ("outputChannels", plugin->getTotalNumOutputChannels());
    info->setProperty ("acceptsMidi", plugin->acceptsMidi());

    juce::Array<juce::var> parameters;
    for (auto* parameter : plugin->getParameters())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", idOf (*parameter));
        entry->setProperty ("name", parameter->getName (1024));
        entry->setProperty ("text", textOf (*parameter));
        entry->setProperty ("value", parameter->getValue());
        parameters.add (juce::var (entry));
    }
    info->setProperty ("parameters", parameters);
    return juce::var (info);
}
