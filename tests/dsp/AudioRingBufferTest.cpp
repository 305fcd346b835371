/*
 * Checks the ring buffer's contract: frames come out in order, a block is taken whole or refused,
 * absent channels read as zero, and silence can be pushed without samples. Most tests push
 * numbered frames, so a lost, repeated or mixed-up frame shows in the values read back. Two tests
 * run a producer thread against reads or resizing, and join it before their final checks.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/AudioRingBuffer.h"

namespace
{
// Frames carry their running index in channel 0 and its negative in channel 1.
juce::AudioBuffer<float> countingBlock (int firstIndex, int numFrames)
{
    juce::AudioBuffer<float> block (2, numFrames);
    for (int i = 0; i < numFrames; ++i)
    {
        // A float holds whole numbers exactly up to 16,777,216, well above the highest index used
        // here, so exact comparison is valid.
        block.setSample (0, i, (float) (firstIndex + i));
        block.setSample (1, i, (float) -(firstIndex + i));
    }
    return block;
}

bool push (AudioRingBuffer& ring, juce::AudioBuffer<float>& block)
{
    return ring.push (juce::dsp::AudioBlock<const float> (block));
}
} // namespace

// Pushing 7 and popping 5 at a time moves the wrap point through the blocks. The fill peaks at 11
// of 12, so no push may fail; 42 frames go in and 40 come out.
TEST (AudioRingBuffer, FramesComeOutInOrderAcrossTheWrap)
{
    AudioRingBuffer ring;
    ring.setSize (2, 12);
    juce::AudioBuffer<float> chunk (2, 5);
    int next = 0;
    int expected = 0;
    for (int round = 0; round < 6; ++round)
    {
        auto block = countingBlock (next, 7);
        ASSERT_TRUE (push (ring, block));
        next += 7;
        while (ring.getNumReady() >= chunk.getNumSamples())
        {
            ring.pop (chunk);
            for (int i = 0; i < chunk.getNumSamples(); ++i, ++expected)
            {
                ASSERT_EQ (chunk.getSample (0, i), (float) expected);
                ASSERT_EQ (chunk.getSample (1, i), (float) -expected);
            }
        }
    }
}

TEST (AudioRingBuffer, ABlockThatDoesNotFitIsDroppedWholeAndTheContentKept)
{
    AudioRingBuffer ring;
    ring.setSize (2, 8);
    auto first = countingBlock (0, 6);
    auto tooLong = countingBlock (100, 3);
    // Continues at 6, so the frames read 0 to 7 only if the refused block left no trace. It also
    // fills the last two slots, which shows that the full capacity is usable.
    auto fitting = countingBlock (6, 2);
    ASSERT_TRUE (push (ring, first));
    EXPECT_FALSE (push (ring, tooLong));
    EXPECT_EQ (ring.getNumReady(), 6);
    EXPECT_TRUE (push (ring, fitting));

    juce::AudioBuffer<float> all (2, 8);
    ring.pop (all);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (all.getSample (0, i), (float) i);

    // One frame more than the capacity is refused even when the ring is empty.
    auto longerThanTheRing = countingBlock (0, 9);
    EXPECT_FALSE (push (ring, longerThanTheRing));
    EXPECT_EQ (ring.getNumReady(), 0);
}

TEST (AudioRingBuffer, ChannelsMissingOnEitherSideReadAsSilence)
{
    AudioRingBuffer ring;
    ring.setSize (2, 4);
    // Starts at 1 so that no stale sample is zero and any left behind would be noticed.
    auto stale = countingBlock (1, 4);
    juce::AudioBuffer<float> mono (1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample (0, i, 0.5f);

    // One channel more than the ring has. It is reused for both pops, so the second must overwrite
    // the old values with zeros.
    juce::AudioBuffer<float> three (3, 4);
    ASSERT_TRUE (push (ring, stale));
    ring.pop (three);
    // The mono block lands on the slots that held the stale stereo frames.
    ASSERT_TRUE (push (ring, mono));
    ring.pop (three);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (three.getSample (0, i), 0.5f);
        EXPECT_EQ (three.getSample (1, i), 0.0f);
        EXPECT_EQ (three.getSample (2, i), 0.0f);
    }
}

TEST (AudioRingBuffer, BeforeAnySizeEveryBlockIsDropped)
{
    AudioRingBuffer ring;
    auto block = countingBlock (0, 1);
    EXPECT_FALSE (push (ring, block));
    EXPECT_EQ (ring.getNumReady(), 0);
}

// A fast producer overflows a small ring while a slow consumer reads: what
// comes out is whole blocks in order, never a torn or repeated frame.
TEST (AudioRingBuffer, OverflowWithConcurrentReadsKeepsEveryFrameIntact)
{
    AudioRingBuffer ring;
    ring.setSize (2, 2048);
    const int blockSizes[] = { 37, 256, 1000, 3, 511 };
    // First index of each block, in rising order as the binary search below requires.
    std::vector<int> blockStarts;
    int total = 0;
    for (int i = 0; total < 2000000; ++i)
    {
        blockStarts.push_back (total);
        total += blockSizes[i % 5];
    }

    std::atomic<bool> producerDone { false };
    // A plain int is enough: only the producer writes it, and it is read after the join.
    int framesDropped = 0;
    std::thread producer ([&] {
        for (size_t i = 0; i < blockStarts.size(); ++i)
        {
            auto block = countingBlock (blockStarts[i], blockSizes[i % 5]);
            if (! push (ring, block))
                framesDropped += block.getNumSamples();
            if (i % 64 == 0)
                std::this_thread::yield();
        }
        producerDone = true;
    });

    juce::AudioBuffer<float> chunk (2, 128);
    int framesRead = 0;
    int previous = -1;
    // A refused block may leave a gap, but reading must then resume at a block's start. If frames
    // 37 to 292 are dropped, 293 follows 36, and 293 is a start.
    int gapsOutsideBlockStarts = 0;
    int tornFrames = 0;
    auto consume = [&] {
        ring.pop (chunk);
        for (int i = 0; i < chunk.getNumSamples(); ++i)
        {
            const int index = (int) chunk.getSample (0, i);
            // The conditional applies to the whole "or": a frame counts as torn when its channels
            // disagree or its index does not rise.
            tornFrames += chunk.getSample (1, i) != (float) -index || index <= previous ? 1 : 0;
            if (index != previous + 1 && ! std::binary_search (blockStarts.begin(), blockStarts.end(), index))
                ++gapsOutsideBlockStarts;
            previous = index;
        }
        framesRead += chunk.getNumSamples();
    };
    for (int pass = 0; ! producerDone; ++pass)
    {
        while (ring.getNumReady() >= chunk.getNumSamples())
            consume();
        // Pausing slows the consumer so that the 2048-frame ring overflows.
        if (pass % 4 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    producer.join();
    // Takes what the producer left. Fewer than 128 frames can remain, and the sum below includes
    // them through getNumReady.
    while (ring.getNumReady() >= chunk.getNumSamples())
        consume();

    EXPECT_EQ (tornFrames, 0);
    EXPECT_EQ (gapsOutsideBlockStarts, 0);
    // Without a dropped block the test would pass without having tried an overflow.
    EXPECT_GT (framesDropped, 0) << "the ring never overflowed";
    EXPECT_GT (framesRead, 0);
    EXPECT_EQ (framesRead + ring.getNumReady() + framesDropped, total);
}

// Re-sizing while the producer keeps pushing (a meter prepared from another
// thread while the audio thread feeds it) neither races nor loses the ring.
TEST (AudioRingBuffer, ResizingWhileTheProducerPushes)
{
    AudioRingBuffer ring;
    ring.setSize (2, 4096);
    std::atomic<bool> stop { false };
    std::thread producer ([&] {
        auto block = countingBlock (0, 256);
        // The result is ignored, as blocks may be refused while the size changes.
        while (! stop)
            push (ring, block);
    });
    // Alternates one and two channels with capacities from 1024 to 4096.
    for (int i = 0; i < 200; ++i)
        ring.setSize (i % 2 == 0 ? 1 : 2, 1024 + 512 * (i % 7));
    stop = true;
    producer.join();

    ring.setSize (2, 1000);
    EXPECT_EQ (ring.getCapacity(), 1000);
    EXPECT_EQ (ring.getNumReady(), 0);
    auto block = countingBlock (5, 1000);
    EXPECT_TRUE (push (ring, block));
    juce::AudioBuffer<float> all (2, 1000);
    ring.pop (all);
    // Index 5 + 999, negated in channel 1.
    EXPECT_EQ (all.getSample (1, 999), -1004.0f);
}

// Silence pushed without its samples reads as +0 wherever the ring held sound before, and is
// told apart from what was pushed as samples, across the wrap.
TEST (AudioRingBuffer, SilencePushedWithoutItsSamplesReadsAsPushedZeros)
{
    AudioRingBuffer ring;
    ring.setSize (2, 16);
    juce::AudioBuffer<float> chunk (2, 5);
    // One flag per pushed frame, in push order; taken is the position of the next frame to be
    // read.
    std::vector<bool> pushedAsSilence;
    size_t taken = 0;
    // Starts at 1 so that every sound sample differs from zero.
    int next = 1;
    int silentChunks = 0;
    for (int round = 0; round < 60; ++round)
    {
        // Sound now and then, silence of two lengths in between, for long enough to clear the whole storage.
        const bool sound = round % 7 == 0 || round == 30 || round == 31;
        if (sound)
        {
            auto block = countingBlock (next, 7);
            ASSERT_TRUE (push (ring, block));
            next += 7;
        }
        else
            ASSERT_TRUE (ring.pushSilence (round % 2 == 0 ? 4 : 9));
        // The lengths must match those pushed above. At most 4 frames are left over and 9 added,
        // so the 16 slots always suffice.
        pushedAsSilence.insert (pushedAsSilence.end(), sound ? 7 : (round % 2 == 0 ? 4 : 9), ! sound);
        while (ring.getNumReady() >= chunk.getNumSamples())
        {
            // A chunk holding even one sound frame must not be reported as silence.
            const bool allSilence = std::all_of (pushedAsSilence.begin() + (long) taken, pushedAsSilence.begin() + (long) taken + 5,
                                                 [] (bool s) { return s; });
            EXPECT_EQ (ring.nextAreSilence (chunk.getNumSamples()), allSilence) << round;
            // Skips in every third round only, so the other silent chunks are popped and their
            // samples checked.
            if (allSilence && round % 3 == 0)
            {
                ring.skip (chunk.getNumSamples());
                ++silentChunks;
            }
            else
            {
                ring.pop (chunk);
                for (int i = 0; i < chunk.getNumSamples(); ++i)
                    if (pushedAsSilence[taken + (size_t) i])
                        for (int c = 0; c < 2; ++c)
                        {
                            float sample = chunk.getSample (c, i);
                            std::uint32_t bits;
                            // Compares bits because -0.0f equals 0.0f, and only +0 has no bit set.
                            std::memcpy (&bits, &sample, sizeof bits);
                            ASSERT_EQ (bits, 0u) << "round " << round << " frame " << taken + (size_t) i;
                        }
            }
            taken += (size_t) chunk.getNumSamples();
        }
    }
    // Makes sure the skip path was really taken.
    EXPECT_GT (silentChunks, 5);
}
