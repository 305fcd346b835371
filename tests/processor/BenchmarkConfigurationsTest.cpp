/*
 * Runs each benchmark configuration through a simulated host in both channel layouts and checks
 * every block for real-time violations. A fresh processor per run keeps state from leaking between
 * configurations.
 */
#include <gtest/gtest.h>

#include "../../bench/ChainConfigurations.h"
#include "support/SimulatedHost.h"

// Every configuration the benchmarks time, stereo and mono, with the
// audio-thread guard armed over each block: the fast paths and skipped stages
// must stay real-time safe too.
TEST (BenchmarkConfigurations, EveryConfigurationIsRealTimeSafe)
{
    for (const auto& configuration : ChainConfigurations::configurations())
        for (const int channels : { 2, 1 })
        {
            SCOPED_TRACE (juce::String (configuration.name) + (channels == 2 ? " stereo" : " mono"));
            VorlaneAudioProcessor processor;
            SimulatedHost host (processor);
            // Settings go in before prepare, so the first preparation already sees the
            // configuration under test.
            for (const auto& [id, value] : configuration.settings)
                host.setParameter (id, value);
            ASSERT_TRUE (host.prepare (48000.0, 512, channels));

            // The fixed seed gives every configuration the same noise, between -0.5 and 0.5, so a
            // failure can be repeated.
            juce::Random random (5);
            juce::AudioBuffer<float> buffer (channels, 512);
            int processed = 0;
            for (int block = 0; block < 12; ++block)
            {
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
                const auto hosted = host.renderBlock (buffer);
                processed += hosted.processed ? 1 : 0;
                EXPECT_TRUE (hosted.isRealTimeSafe()) << "block " << block << ": " << hosted.violations.describe();
            }
            // Up to two of the 12 blocks may go unprocessed; more would leave the guard too little
            // to observe.
            EXPECT_GE (processed, 10);
        }
}
