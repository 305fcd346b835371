// Feeds arbitrary bytes to the plug-in's state restore, as a host would from a shared project.
#include <cstdlib>

#include "processor/PluginProcessor.h"

namespace
{
// One instance for every input keeps each run short; a restore must leave it usable anyway.
// Both live until the process ends: the framework's own statics go first at exit.
VorlaneAudioProcessor& processor()
{
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new VorlaneAudioProcessor();
    juce::ignoreUnused (juceInitialiser);
    return *instance;
}

void requireSensibleParameters (const VorlaneAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValue();
        if (! (std::isfinite (value) && value >= 0.0f && value <= 1.0f))
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max()));
    requireSensibleParameters (p);

    // Whatever was restored must save and restore again to the same block.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    p.getStateInformation (savedAgain);
    if (saved != savedAgain)
        std::abort();
    return 0;
}
