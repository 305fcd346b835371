#include "HostedPlugin.h"

#include <lilv/lilv.h>

namespace
{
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
    auto* world = lilv_world_new();
    const auto folder = juce::File::addTrailingSeparator (bundle.getFullPathName());
    auto* bundleUri = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
    lilv_world_load_bundle (world, bundleUri);

    juce::StringArray uris;
    const auto* plugins = lilv_world_get_all_plugins (world);
    LILV_FOREACH (plugins, i, plugins)
        uris.add (juce::String::fromUTF8 (lilv_node_as_uri (lilv_plugin_get_uri (lilv_plugins_get (plugins, i)))));

    lilv_node_free (bundleUri);
    lilv_world_free (world);
    return uris;
}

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
    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffff);
}

juce::String idOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return {};
}
} // namespace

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
    for (double left; (left = millisecondCounter - juce::Time::getMillisecondCounterHiRes()) > 0.0;)
        pumpMessages (juce::jmax (1, (int) left));
}
} // namespace

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance) : plugin (std::move (instance)) {}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error, const juce::String& uri)
{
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
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance)));
}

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

    float normalised = parameter->getValueForText (text);
    if (parameter->isDiscrete() && parameter->getNumSteps() > 1)
    {
        // Choices given by their text select the matching step.
        const auto& choices = parameter->getAllValueStrings();
        const int index = choices.indexOf (text, true);
        if (index >= 0)
            normalised = (float) index / (float) (choices.size() - 1);
    }
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    return true;
}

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
    const int latency = plugin->getLatencySamples();
    const int total = input.getNumSamples() + latency;

    juce::AudioBuffer<float> padded (channels, total);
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
    if (! juce::Thread::launch ([&] { processed = processBlocks (audio, changes, error); rendered.signal(); }))
        return processBlocks (audio, changes, error);
    while (! rendered.wait (0))
        pumpMessages (1);
    return processed;
}

bool HostedPlugin::processBlocks (juce::AudioBuffer<float>& audio, const std::vector<ParameterChange>& changes, juce::String& error)
{
    auto pending = changes;
    std::stable_sort (pending.begin(), pending.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    auto next = pending.cbegin();

    const int channels = audio.getNumChannels();
    juce::AudioBuffer<float> block (channels, preparedBlockSize);
    juce::MidiBuffer midi;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    for (int start = 0; start < audio.getNumSamples();)
    {
        for (; next != pending.cend() && next->frame <= start; ++next)
            if (! setParameterFromText (next->nameOrId, next->text, error))
                return false;

        int length = juce::jmin (preparedBlockSize, audio.getNumSamples() - start);
        if (next != pending.cend())
            length = (int) juce::jmin ((juce::int64) length, next->frame - start);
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
    auto* info = new juce::DynamicObject();
    info->setProperty ("name", plugin->getName());
    info->setProperty ("format", plugin->getPluginDescription().pluginFormatName);
    if (plugin->getPluginDescription().pluginFormatName == "LV2")
        info->setProperty ("uri", plugin->getPluginDescription().fileOrIdentifier);
    info->setProperty ("category", plugin->getPluginDescription().category);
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
        entry->setProperty ("text", parameter->getCurrentValueAsText());
        entry->setProperty ("value", parameter->getValue());
        parameters.add (juce::var (entry));
    }
    info->setProperty ("parameters", parameters);
    return juce::var (info);
}
