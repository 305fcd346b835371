#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One plug-in instance loaded from a built LV2 or VST3 bundle.
class HostedPlugin
{
public:
    // Loads the first plug-in the bundle itself declares; the bundle's extension picks the format.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& error);

    juce::AudioPluginInstance& instance() { return *plugin; }

    // Finds a parameter by its name or by its ID.
    juce::AudioProcessorParameter* findParameter (const juce::String& nameOrId) const;

    // Sets a parameter from its text in plain units ("6", "Hot", "On").
    bool setParameterFromText (const juce::String& nameOrId, const juce::String& text, juce::String& error);

    bool prepare (int numChannels, double sampleRate, int blockSize, bool offline);

    // Processes the whole buffer in blocks, removing the reported latency so
    // the output lines up with the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    // Processes the buffer in place in blocks, latency and all; prepared for real time, on an
    // audio thread of its own.
    void renderRaw (juce::AudioBuffer<float>& audio);

    juce::var describe() const;

private:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance);

    void processBlocks (juce::AudioBuffer<float>& audio);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    int preparedBlockSize = 0;
    juce::WaitableEvent rendered;
};

// Lets the plug-in's message-thread timers run.
void pumpMessages (int milliseconds);
