/*
 * Moves multichannel audio from one pushing thread to one popping thread through circular storage
 * whose positions a JUCE AbstractFifo tracks. Both kinds of push go through one template, which
 * reserves space, lets a callback fill up to two regions, and then publishes the frames. Running
 * frame counts kept beside the FIFO let the consumer recognise trailing silence and skip it
 * instead of copying. A pair of atomic flags keeps a resize and a push from touching the storage
 * together.
 */
#include "AudioRingBuffer.h"

#include <thread>

void AudioRingBuffer::setSize (int numChannels, int capacity)
{
    // Raised before waiting: a push marks itself first and checks this flag second, so either it
    // sees the resize and drops its block, or this loop sees the push and waits.
    resizing.store (true);
    while (pushing.load())
        std::this_thread::yield();

    // The FIFO keeps one slot free to tell full from empty.
    storage.setSize (numChannels, capacity + 1, false, false, true);
    storage.clear();
    // The cleared storage is all +0, so silence pushed before any sound needs no writing.
    silentRun = storage.getNumSamples();
    written = read = 0;
    soundEnd = 0;
    fifo.setTotalSize (capacity + 1);
    fifo.reset();

    resizing.store (false);
}

template <typename WriteRegions>
bool AudioRingBuffer::write (int numFrames, Fill* fillAfterPush, bool silence, WriteRegions&& writeRegions)
{
    pushing.store (true);
    const bool stable = ! resizing.load();
    const bool fits = stable && fifo.getFreeSpace() >= numFrames;
    if (fits)
    {
        // A write that passes the end splits in two: with 5 slots, 3 frames from slot 3 give
        // regions of 2 at slot 3 and 1 at slot 0.
        int start1, size1, start2, size2;
        fifo.prepareToWrite (numFrames, start1, size1, start2, size2);
        writeRegions (start1, size1, start2, size2);
        const int frames = size1 + size2;
        // Updated after the callback, which must see the run before this push. With 5 slots,
        // silent pushes of 3 and 2 after sound both clear their regions; the next finds 5 and
        // writes nothing.
        silentRun = silence ? std::min (storage.getNumSamples(), silentRun + frames) : 0;
        written += frames;
        // Before the frames become ready, so a reader never takes sound for silence.
        if (! silence)
            soundEnd.store (written);
        fifo.finishedWrite (frames);
    }
    if (fillAfterPush != nullptr)
        *fillAfterPush = stable ? Fill { fifo.getNumReady(), getCapacity() } : Fill {};
    pushing.store (false);
    return fits;
}

bool AudioRingBuffer::push (const juce::dsp::AudioBlock<const float>& block, Fill* fillAfterPush)
{
    return write ((int) block.getNumSamples(), fillAfterPush, false, [this, &block] (int start1, int size1, int start2, int size2) {
        writeRegion (block, 0, start1, size1);
        writeRegion (block, size1, start2, size2);
    });
}

bool AudioRingBuffer::pushSilence (int numFrames, Fill* fillAfterPush)
{
    return write (numFrames, fillAfterPush, true, [this] (int start1, int size1, int start2, int size2) {
        // A storage that took only +0 for its whole length holds nothing else.
        if (silentRun >= storage.getNumSamples())
            return;
        clearRegion (start1, size1);
        clearRegion (start2, size2);
    });
}

void AudioRingBuffer::pop (juce::AudioBuffer<float>& destination)
{
    const int numFrames = destination.getNumSamples();
    jassert (fifo.getNumReady() >= numFrames);

    int start1, size1, start2, size2;
    fifo.prepareToRead (numFrames, start1, size1, start2, size2);
    readRegion (destination, 0, start1, size1);
    readRegion (destination, size1, start2, size2);
    fifo.finishedRead (size1 + size2);
    read += size1 + size2;
}

bool AudioRingBuffer::nextAreSilence (int numFrames) const noexcept
{
    // Silence queued ahead of later sound gives false: after 100 silent, 50 sounding and 100
    // silent frames, this holds only once 150 are read. The ready count is checked first, so the
    // sound end loaded next covers those frames.
    return fifo.getNumReady() >= numFrames && read >= soundEnd.load();
}

void AudioRingBuffer::skip (int numFrames)
{
    jassert (fifo.getNumReady() >= numFrames);
    int start1, size1, start2, size2;
    fifo.prepareToRead (numFrames, start1, size1, start2, size2);
    fifo.finishedRead (size1 + size2);
    read += size1 + size2;
}

void AudioRingBuffer::writeRegion (const juce::dsp::AudioBlock<const float>& block, int blockOffset, int ringStart, int numFrames)
{
    // The second region is empty whenever the frames do not wrap.
    if (numFrames <= 0)
        return;
    for (int channel = 0; channel < storage.getNumChannels(); ++channel)
    {
        auto* target = storage.getWritePointer (channel, ringStart);
        if (channel < (int) block.getNumChannels())
            juce::FloatVectorOperations::copy (target, block.getChannelPointer ((size_t) channel) + blockOffset, numFrames);
        else
            juce::FloatVectorOperations::clear (target, numFrames);
    }
}

void AudioRingBuffer::clearRegion (int ringStart, int numFrames)
{
    for (int channel = 0; channel < storage.getNumChannels() && numFrames > 0; ++channel)
        juce::FloatVectorOperations::clear (storage.getWritePointer (channel, ringStart), numFrames);
}

void AudioRingBuffer::readRegion (juce::AudioBuffer<float>& destination, int destinationOffset, int ringStart, int numFrames) const
{
    if (numFrames <= 0)
        return;
    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        // Raw pointers only: the buffer's own copy reads a flag the producer writes.
        auto* target = destination.getWritePointer (channel, destinationOffset);
        if (channel < storage.getNumChannels())
            juce::FloatVectorOperations::copy (target, storage.getReadPointer (channel, ringStart), numFrames);
        else
            juce::FloatVectorOperations::clear (target, numFrames);
    }
}
