#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processor/StateTestSupport.h"
#include "support/SimulatedHost.h"

namespace
{
// The end of its range a parameter does not start at.
float awayFromDefault (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getDefaultValue() < 0.5f ? 1.0f : 0.0f;
}

juce::StringArray savedParameterValues (VorlaneAudioProcessor& processor)
{
    juce::StringArray values;
    if (const auto root = juce::parseXML (xmlOf (savedState (processor))))
        for (auto* parameter : root->getChildWithTagNameIterator ("PARAM"))
            values.add (parameter->getStringAttribute ("value"));
    return values;
}
} // namespace

// Hosts deliver their values by the host-facing call the VST3 and LV2 clients make, on the audio thread
// for automation.
TEST (NonFiniteHostValue, LeavesEveryParameterAtItsValueAtNoCostBeyondAFiniteOneAndNeverReachesTheState)
{
    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    ASSERT_TRUE (host.prepare (48000.0, 512, 2));

    constexpr float notFinite[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };
    for (int i = 0; i < host.numParameters(); ++i)
    {
        const auto& parameter = *processor.getParameters()[i];
        SCOPED_TRACE (parameter.getName (100));
        AudioThreadGuard::arm();
        host.setNormalisedParameter (i, awayFromDefault (parameter));
        const auto finiteSet = AudioThreadGuard::disarm();
        const auto accepted = parameter.getValue();
        for (const auto value : notFinite)
        {
            AudioThreadGuard::arm();
            host.setNormalisedParameter (i, value);
            const auto violations = AudioThreadGuard::disarm();
            // The framework's own delivery of a value locks its listener lists; a refused value adds nothing.
            EXPECT_EQ (violations.allocations + violations.deallocations, 0) << value;
            EXPECT_LE (violations.lockWaits, finiteSet.lockWaits) << value;
            EXPECT_EQ (parameter.getValue(), accepted) << value;
        }
    }
    ASSERT_TRUE (host.serviceMessageThread());

    const auto saved = savedParameterValues (processor);
    ASSERT_EQ (saved.size(), host.numParameters());
    for (const auto& value : saved)
        EXPECT_TRUE (value.containsOnly ("-.0123456789") && std::isfinite (value.getDoubleValue())) << value;

    VorlaneAudioProcessor reloaded;
    restore (reloaded, savedState (processor));
    EXPECT_EQ (normalisedValues (reloaded), normalisedValues (processor));
}
