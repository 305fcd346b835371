/*
 * Scans a block channel by channel and describes the first sample that breaks the promise; a block
 * without samples gives an empty string.
 */
#include "support/OutputPromise.h"

#include <cmath>

namespace
{
juce::String breachOf (float sample, bool withinFullScale)
{
    // Needs its own test, because a comparison with NaN is false and the full-scale check would
    // let it through.
    if (std::isnan (sample))
        return "NaN";
    if (std::isinf (sample))
        return "infinity";
    if (std::fpclassify (sample) == FP_SUBNORMAL)
        return "denormal " + juce::String (sample);
    // Exactly 1.0 or -1.0 still passes.
    if (withinFullScale && std::abs (sample) > 1.0f)
        return "past full scale: " + juce::String (sample, 6);
    return {};
}
} // namespace

juce::String OutputPromise::firstBreach (const juce::AudioBuffer<float>& buffer) const
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const auto breach = breachOf (samples[i], withinFullScale); breach.isNotEmpty())
                return "channel " + juce::String (channel) + " sample " + juce::String (i) + ": " + breach;
    }
    return {};
}
