#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The assistant's working values. While active, the processor reads these in
// place of the bound parameters, so the assistant can steer the sound without
// touching what the host sees until it commits.
class AssistantParameterState
{
public:
    struct Entry
    {
        const char* name;
        std::atomic<float>* rawValue = nullptr;
        std::atomic<float> value { 0.0f };
    };

    static constexpr int numEntries = 12;
    static constexpr const char* balanceMeasurementName = "balanceMeasurementButton";

    AssistantParameterState();

    // Binds each entry to its parameter's raw value, or the hidden measurement switch.
    void bind (juce::AudioProcessorValueTreeState& parameters, std::atomic<float>* balanceMeasurement);

    // Ignored while inactive and for names no bound entry has.
    void set (const char* name, float value);

    // Message thread: copies every bound value, then activates the table, so
    // the audio thread sees either the real values or the whole copy.
    void snapshot();

    // Message thread: writes each working value that differs from its bound
    // value, a parameter in a gesture of its own with host notification, the
    // measurement switch straight into its slot; then deactivates the table.
    // A non-finite working value is never written.
    void commit (juce::AudioProcessorValueTreeState& parameters);

    // The working value standing in for the value behind slot, or the slot's own value.
    float read (const std::atomic<float>* slot) const noexcept;

    std::array<Entry, numEntries> entries;
    std::atomic<bool> active { false };
};
