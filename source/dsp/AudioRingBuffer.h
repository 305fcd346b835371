#pragma once

#include <atomic>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Single-producer single-consumer ring of multichannel audio. The producer
// never waits: a block that does not fit is dropped whole. Only the consumer
// moves the read position.
class AudioRingBuffer
{
public:
    // Re-sizes the ring to hold capacity frames and empties it. May run while the producer pushes (it
    // waits out a push in progress; pushes meanwhile are dropped), but never
    // while the consumer pops.
    void setSize (int numChannels, int capacity);

    // How full the ring was right after a push, read by the push itself so that a
    // resize meanwhile cannot tear it (both 0 when the push was dropped during one).
    struct Fill
    {
        int ready = 0;
        int capacity = 0;
    };

    // Producer. Copies the block's channels (missing ones as silence); false
    // when the block was dropped for want of room.
    bool push (const juce::dsp::AudioBlock<const float>& block, Fill* fillAfterPush = nullptr);
    // Producer: as push with numFrames of +0 in every channel, which the ring writes only
    // where it holds anything else.
    bool pushSilence (int numFrames, Fill* fillAfterPush = nullptr);

    // Consumer.
    int getNumReady() const noexcept { return fifo.getNumReady(); }
    // Fills the whole destination; needs at least its length of frames ready.
    void pop (juce::AudioBuffer<float>& destination);
    // Whether the next numFrames ready came from pushSilence, so are +0 in every channel.
    bool nextAreSilence (int numFrames) const noexcept;
    // Takes numFrames ready without reading them.
    void skip (int numFrames);

    int getNumChannels() const noexcept { return storage.getNumChannels(); }
    int getCapacity() const noexcept { return fifo.getTotalSize() - 1; }

private:
    template <typename WriteRegions>
    bool write (int numFrames, Fill* fillAfterPush, bool silence, WriteRegions&& writeRegions);
    void writeRegion (const juce::dsp::AudioBlock<const float>& block, int blockOffset, int ringStart, int numFrames);
    void clearRegion (int ringStart, int numFrames);
    void readRegion (juce::AudioBuffer<float>& destination, int destinationOffset, int ringStart, int numFrames) const;

    juce::AudioBuffer<float> storage;
    juce::AbstractFifo fifo { 1 };
    std::atomic<bool> pushing { false };
    std::atomic<bool> resizing { false };
    // Frames written and read since the last resize, and where the last push that was not
    // silence ended: what is read from there on is +0.
    juce::int64 written = 0, read = 0;
    std::atomic<juce::int64> soundEnd { 0 };
    // The producer's: how many +0 frames were written last in a row, up to the storage's length.
    int silentRun = 0;
};
