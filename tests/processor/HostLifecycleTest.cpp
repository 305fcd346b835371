/*
 * Takes one processor through repeated preparations, releases and switches between real-time and
 * offline rendering, and checks the blocks after each step. The steps share the processor, the
 * host and the random generator, so each starts from the state the previous one left and their
 * order is part of the test.
 */
#include <gtest/gtest.h>

#include "support/HostileInput.h"
#include "support/OutputPromise.h"
#include "support/SimulatedHost.h"

namespace
{
struct Preparation
{
    const char* what;
    bool releaseFirst;
    bool offline;
    double sampleRate;
    int blockSize;
    int channels;
};

// Blocks after a preparation: every one real-time safe (unless offline), finite and within full scale.
void expectCleanBlocks (SimulatedHost& host, const Preparation& p, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (p.channels, p.blockSize);
    const OutputPromise promise { true };
    for (int blockIndex = 0; blockIndex < 24; ++blockIndex)
    {
        // The position counts samples since this preparation, so the test signal runs on from
        // block to block.
        HostileInput::fill (buffer, HostileInput::hotNoise, (juce::int64) blockIndex * p.blockSize, random);
        const auto block = host.renderBlock (buffer);
        // A failed assertion here leaves only this helper; the test goes on to its next
        // preparation.
        ASSERT_TRUE (block.processed) << "block " << blockIndex << ": processing stayed suspended";
        // Offline blocks have no deadline, so only their output is checked.
        if (! p.offline)
            ASSERT_TRUE (block.isRealTimeSafe()) << "block " << blockIndex << ", processBlock on the audio thread: "
                                                 << block.violations.describe();
        const auto breach = promise.firstBreach (buffer);
        ASSERT_TRUE (breach.isEmpty()) << "block " << blockIndex << " output, " << breach;
    }
}
} // namespace

TEST (HostLifecycle, RepeatedPreparationsReleasesAndOfflineSwitchesKeepEveryBlockClean)
{
    const Preparation sequence[] = {
        { "first preparation", false, false, 44100.0, 512, 2 },
        { "same preparation again without release", false, false, 44100.0, 512, 2 },
        { "another rate and size without release", false, false, 96000.0, 128, 2 },
        { "released, prepared mono at another rate and size", true, false, 22050.0, 4096, 1 },
        { "released, prepared stereo at 192 kHz", true, false, 192000.0, 7, 2 },
        { "switched to offline rendering", false, true, 192000.0, 7, 2 },
        { "back to real-time rendering", false, false, 192000.0, 7, 2 },
    };

    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    // Index 3 selects 8x oversampling, as the factor is 1 << index.
    host.setParameter ("oversampling", 3.0f);
    host.setParameter ("truePeakAware", 1.0f);
    host.setParameter ("threshold", 18.0f);
    juce::Random random (9);
    for (const auto& p : sequence)
    {
        SCOPED_TRACE (p.what);
        if (p.releaseFirst)
            host.release();
        // A change of mode is made without preparing again, so such a row must repeat the rate,
        // block size and channels of the row before it, here 192000, 7 and 2.
        if (p.offline != processor.isNonRealtime())
            processor.setNonRealtime (p.offline);
        else
            ASSERT_TRUE (host.prepare (p.sampleRate, p.blockSize, p.channels));
        expectCleanBlocks (host, p, random);
    }
}
