/*
 * Reads a processor's normalised parameter values into a snapshot and writes them back through the
 * host. Both directions choose parameters through the same filter, so a value that capture leaves
 * out is also one that apply leaves alone. switchSlot combines the two into the A/B switch, and
 * depends on their order.
 */
#include "ABSnapshots.h"

namespace
{
juce::RangedAudioParameter* comparedParameter (juce::AudioProcessorParameter* parameter)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    return ranged != nullptr && ranged->paramID != ABSnapshots::untouchedParameterId ? ranged : nullptr;
}
} // namespace

void ABSnapshots::capture (const juce::AudioProcessor& processor, ABSnapshot& snapshot)
{
    snapshot.values.clear();
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = comparedParameter (parameter))
            snapshot.values[ranged->paramID] = ranged->getValue();
    snapshot.valid = true;
}

void ABSnapshots::apply (const juce::AudioProcessor& processor, const ABSnapshot& snapshot)
{
    if (! snapshot.valid)
        return;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = comparedParameter (parameter);
        if (ranged == nullptr)
            continue;
        // A parameter the snapshot does not hold keeps its present value.
        const auto entry = snapshot.values.find (ranged->paramID);
        if (entry == snapshot.values.end())
            continue;
        // The host sees each restored value as a change of its own, so it can record and undo it.
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (entry->second);
        ranged->endChangeGesture();
    }
}

void ABSnapshots::switchSlot (const juce::AudioProcessor& processor, std::array<ABSnapshot, 2>& snapshots,
                              std::atomic<uint8_t>& currentSlot, bool captureActiveFirst)
{
    const int active = currentSlot.load() == 0 ? 0 : 1;
    if (captureActiveFirst)
        capture (processor, snapshots[(size_t) active]);
    // Must precede apply, which overwrites the live values. With slot 0 active, slot 1 takes the
    // present values, slot 0 is applied and slot 1 becomes current.
    capture (processor, snapshots[(size_t) (1 - active)]);
    apply (processor, snapshots[(size_t) active]);
    currentSlot = (uint8_t) (1 - active);
}
