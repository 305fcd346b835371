/*
 * Keeps a working copy of parameter values that stands in for the live ones while active is set.
 * bind has to run first, since it gives each entry the atomic that the other methods use. After
 * that snapshot fills the copy and switches it on, set changes single entries, and commit writes
 * the differences back and switches it off.
 */
#include "AssistantParameterState.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr const char* entryNames[AssistantParameterState::numEntries] = {
    "threshold", "release", "modeChoice", "balance", "balanceBypassed", "softSat", "softSatMode",
    "weight", "width", "stereoLink", "matchGainButton", AssistantParameterState::balanceMeasurementName
};
} // namespace

AssistantParameterState::AssistantParameterState()
{
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].name = entryNames[i];
}

void AssistantParameterState::bind (juce::AudioProcessorValueTreeState& parameters, std::atomic<float>* balanceMeasurement)
{
    for (auto& entry : entries)
    {
        entry.rawValue = parameters.getRawParameterValue (entry.name);
        // The measurement atomic is a fallback for this one name; other names without a parameter
        // stay null, and set, snapshot and commit skip them.
        if (entry.rawValue == nullptr && std::strcmp (entry.name, balanceMeasurementName) == 0)
            entry.rawValue = balanceMeasurement;
    }
}

void AssistantParameterState::set (const char* name, float value)
{
    if (! active.load (std::memory_order_relaxed))
        return;
    for (auto& entry : entries)
    {
        if (entry.rawValue != nullptr && std::strcmp (entry.name, name) == 0)
        {
            entry.value.store (value, std::memory_order_relaxed);
            return;
        }
    }
}

void AssistantParameterState::snapshot()
{
    // Lowered during the copy so that a reader finding it false uses live values; the closing
    // release store pairs with the acquire in read.
    active.store (false, std::memory_order_release);
    for (auto& entry : entries)
        if (entry.rawValue != nullptr)
            entry.value.store (entry.rawValue->load (std::memory_order_relaxed), std::memory_order_relaxed);
    active.store (true, std::memory_order_release);
}

void AssistantParameterState::commit (juce::AudioProcessorValueTreeState& parameters)
{
    if (! active.load (std::memory_order_relaxed))
        return;

    for (auto& entry : entries)
    {
        if (entry.rawValue == nullptr)
            continue;
        const float working = entry.value.load (std::memory_order_relaxed);
        const float bound = entry.rawValue->load (std::memory_order_relaxed);
        // Unchanged entries cause no host gesture, and a NaN or infinity leaves the live value
        // alone.
        if (! std::isfinite (working) || working == bound)
            continue;

        if (auto* parameter = parameters.getParameter (entry.name))
        {
            parameter->beginChangeGesture();
            // The host takes normalised values: on a linear 0 to 10 range, 2.5 is sent as 0.25.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (working));
            parameter->endChangeGesture();
        }
        else
        {
            entry.rawValue->store (working, std::memory_order_relaxed);
        }
    }
    // Cleared last, so read never falls back to a live value still waiting to be written.
    active.store (false, std::memory_order_release);
}

// Matches by address, so slot must be the pointer bind stored; others yield their live value.
float AssistantParameterState::read (const std::atomic<float>* slot) const noexcept
{
    if (active.load (std::memory_order_acquire))
        for (const auto& entry : entries)
            if (entry.rawValue == slot)
                return entry.value.load (std::memory_order_relaxed);
    return slot->load (std::memory_order_relaxed);
}
