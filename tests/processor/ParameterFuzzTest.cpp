/*
 * Changes parameters at random between short blocks of loud noise and checks each block that comes
 * back. The real-time test also requires processBlock to keep to the rules of the audio thread,
 * while the offline test looks at the output alone. In both, one random generator drives the
 * parameters and the noise, so an added or removed draw alters everything after it.
 */
#include <gtest/gtest.h>

#include "support/HostileInput.h"
#include "support/OutputPromise.h"
#include "support/SimulatedHost.h"

namespace
{
struct FuzzCase
{
    double sampleRate;
    int preparedBlock;
    int channels;
};

constexpr int samplesBetweenChanges = 32;
// 800 blocks of 32 are 25600 samples, from about 0.27 s at 96 kHz to about 1.2 s at 22.05 kHz.
constexpr int blocksPerCase = 800;

// A few parameters to random values, now and then every one of them.
void changeRandomParameters (SimulatedHost& host, juce::Random& random)
{
    // One call in sixteen makes as many changes as there are parameters, the others make one to
    // three. The index is drawn anew for each change, so a parameter can be hit twice in one call.
    // Values are normalised, from 0 up to but not including 1.
    const int count = random.nextInt (16) == 0 ? host.numParameters() : 1 + random.nextInt (3);
    for (int i = 0; i < count; ++i)
        host.setNormalisedParameter (random.nextInt (host.numParameters()), random.nextFloat());
}
} // namespace

// The host changes parameters on the audio thread between blocks of 32 samples,
// as plug-in formats deliver automation.
TEST (ParameterFuzz, ChangesEvery32SamplesKeepProcessBlockRealTimeSafeAndTheOutputFinite)
{
    const FuzzCase cases[] = { { 44100.0, 512, 2 }, { 96000.0, 256, 1 }, { 22050.0, 32, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, prepared for " + juce::String (c.preparedBlock)
                      + " samples, " + juce::String (c.channels) + " channels");
        VorlaneAudioProcessor processor;
        SimulatedHost host (processor);
        ASSERT_TRUE (host.prepare (c.sampleRate, c.preparedBlock, c.channels));

        // Created inside the loop, so each case starts from the same seed and does not depend on
        // the cases before it.
        juce::Random random (3);
        juce::AudioBuffer<float> buffer (c.channels, samplesBetweenChanges);
        const OutputPromise promise;
        for (int blockIndex = 0; blockIndex < blocksPerCase; ++blockIndex)
        {
            changeRandomParameters (host, random);
            HostileInput::fill (buffer, HostileInput::hotNoise, (juce::int64) blockIndex * samplesBetweenChanges, random);
            const auto block = host.renderBlock (buffer);
            ASSERT_TRUE (block.processed) << "block " << blockIndex << ": processing stayed suspended";
            ASSERT_TRUE (block.isRealTimeSafe()) << "block " << blockIndex << ", processBlock on the audio thread: "
                                                 << block.violations.describe();
            const auto breach = promise.firstBreach (buffer);
            ASSERT_TRUE (breach.isEmpty()) << "block " << blockIndex << " output, " << breach;
        }
    }
}

// Offline rendering may rebuild inside a block, so only the output is held to its promise there.
TEST (ParameterFuzz, OfflineRenderingWithChangesEvery32SamplesKeepsTheOutputFinite)
{
    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    ASSERT_TRUE (host.prepare (48000.0, 512, 2));
    // Set after preparation, so the processor meets the offline mode when its buffers and factor
    // are already in place.
    processor.setNonRealtime (true);

    juce::Random random (5);
    juce::AudioBuffer<float> buffer (2, samplesBetweenChanges);
    const OutputPromise promise;
    for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
    {
        changeRandomParameters (host, random);
        HostileInput::fill (buffer, HostileInput::hotNoise, (juce::int64) blockIndex * samplesBetweenChanges, random);
        ASSERT_TRUE (host.renderBlock (buffer).processed) << "block " << blockIndex;
        const auto breach = promise.firstBreach (buffer);
        ASSERT_TRUE (breach.isEmpty()) << "block " << blockIndex << " output, " << breach;
    }
}
