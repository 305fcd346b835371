#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>

// One A/B slot: normalised parameter values by parameter ID.
struct ABSnapshot
{
    std::map<juce::String, float> values;
    bool valid = false;
};

// Capturing and applying A/B snapshots of a processor's parameters; message thread only.
class ABSnapshots
{
public:
    ABSnapshots() = delete;

    // Match gain follows the listening level, not the setting being compared, so it never travels.
    static constexpr const char* untouchedParameterId = "matchGainButton";

    static void capture (const juce::AudioProcessor& processor, ABSnapshot& snapshot);
    // Sets every parameter the snapshot holds, each in a change gesture of its own; nothing when it is not valid.
    static void apply (const juce::AudioProcessor& processor, const ABSnapshot& snapshot);
    // The A/B switch: optionally re-captures the active slot, captures the current values into the
    // other one, applies the active slot's values and makes the other slot active.
    static void switchSlot (const juce::AudioProcessor& processor, std::array<ABSnapshot, 2>& snapshots,
                            std::atomic<uint8_t>& currentSlot, bool captureActiveFirst);
};
