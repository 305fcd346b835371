#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

// A parameter the host sets, from its text, when a render reaches a frame.
struct ParameterChange
{
    juce::int64 frame = 0;
    juce::String nameOrId;
    juce::String text;
};

// One plug-in instance loaded from a built LV2 or VST3 bundle.
class HostedPlugin
{
public:
    // Loads the first plug-in the bundle itself declares, or of an LV2 bundle the one with the
    // given URI; the bundle's extension picks the format.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& error, const juce::String& uri = {});

    juce::AudioPluginInstance& instance() { return *plugin; }

    // Finds a parameter by its name or by its ID.
    juce::AudioProcessorParameter* findParameter (const juce::String& nameOrId) const;

    // Sets a parameter from its text in plain units ("6", "Hot", "On").
    bool setParameterFromText (const juce::String& nameOrId, const juce::String& text, juce::String& error);

    // In real time (not offline) the blocks are paced by the clock, or with backToBack fed from an
    // audio thread of their own without pause, as batch hosts do.
    bool prepare (int numChannels, double sampleRate, int blockSize, bool offline, bool backToBack = false);

    // Processes the whole buffer in blocks, removing the reported latency so
    // the output lines up with the input.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    // Processes the buffer in place in blocks, latency and all.
    void renderRaw (juce::AudioBuffer<float>& audio);

    // The same with parameter changes: a block starts at each change's frame and the change is
    // sent with it, as hosts send automation. Prepared for real-time rendering, the blocks are
    // paced by the clock with the message loop running between them, or fed back to back.
    bool renderRaw (juce::AudioBuffer<float>& audio, const std::vector<ParameterChange>& changes, juce::String& error);

    juce::var describe() const;

    // The parameter's current value as the plug-in labels it.
    juce::String textOf (juce::AudioProcessorParameter& parameter) const;

    // The labelled values of a parameter, as an LV2 bundle declares them (plain values).
    using ScalePoints = std::vector<std::pair<juce::String, float>>;

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, std::map<juce::String, ScalePoints> scalePoints);

    float normalisedValueForText (juce::AudioProcessorParameter& parameter, const juce::String& text) const;

    bool processBlocks (juce::AudioBuffer<float>& audio, const std::vector<ParameterChange>& changes, juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    // By parameter ID; the framework's LV2 host reads the labels of choices and switches only
    // from port properties, which LV2 defines for ports, not for parameters.
    const std::map<juce::String, ScalePoints> labelledValues;
    int preparedBlockSize = 0;
    double preparedSampleRate = 0.0;
    bool pacedByTheClock = false;
    bool blocksBackToBack = false;
    juce::WaitableEvent rendered;
};

// Lets the plug-in's message-thread timers run.
void pumpMessages (int milliseconds);
