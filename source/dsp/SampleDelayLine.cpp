/*
 * Delays each channel through its own stretch of one shared ring, in place. prepare sizes and
 * zeroes the ring, and setDelay splits the delay into whole and fractional parts. process then
 * picks between two block copies and a push and pop per sample, both giving the same output.
 * Alongside the audio, each channel tracks how long one value has been written in a row, so a
 * block of that value can pass by moving positions alone.
 */
#include "SampleDelayLine.h"

#include "dsp/BlockPeak.h"

#include <cstring>

namespace
{
// One more than the delay, because the sample just written takes a slot too: 48000 needs 48001 and
// gets 65536. The power of two is what makes wrapping with a mask work.
int ringSizeFor (int longestDelay) { return (int) juce::nextPowerOfTwo (std::max (4, longestDelay + 1)); }

// Comparing bits tells -0 from +0, which a float comparison would call equal, and lets a NaN match
// itself.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}
} // namespace

SampleDelayLine::SampleDelayLine (int maximumDelayInSamples)
    : maximumDelay (std::max (0, maximumDelayInSamples)), longestDelay (maximumDelay)
{
    size = ringSizeFor (maximumDelay);
    mask = size - 1;
}

SampleDelayLine::SampleDelayLine (int maximumDelayInSamples, Reach ownersReach)
    : SampleDelayLine (maximumDelayInSamples)
{
    reach = ownersReach;
}

void SampleDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    longestDelay = maximumDelay;
    size = ringSizeFor (maximumDelay);
    if (reach.has_value())
    {
        // A reach of 0.01 s plus 10 samples at 48 kHz gives 490. With blocks of 512 the ring needs
        // 1003 slots and gets 1024, unless the maximum delay's ring is smaller.
        const auto reached = std::ceil (reach->seconds * spec.sampleRate) + reach->samples;
        longestDelay = (int) juce::jlimit (0.0, (double) maximumDelay, reached);
        // Room for a block after the delay too, so a block stays two copies.
        size = std::min (size, ringSizeFor (longestDelay + (int) spec.maximumBlockSize));
    }
    mask = size - 1;
    // longestDelay may have shrunk with the new rate, so the current delay is limited and split
    // again.
    setDelay (delay);

    const auto channels = (size_t) std::max (1u, spec.numChannels);
    ringLength = channels * (size_t) size;
    ring.calloc (ringLength);
    ringIsClear = true;
    writePositions.assign (channels, 0);
    readPositions.assign (channels, 0);
    // A zeroed ring already holds nothing but +0, whose bits are 0, so the run starts full.
    heldRuns.assign (channels, size);
    heldBits.assign (channels, 0);
}

void SampleDelayLine::reset()
{
    // A ring untouched since it was last zeroed is not filled again, so repeated resets stay
    // cheap. The delay setting survives a reset.
    if (! ringIsClear)
        std::fill (ring.get(), ring.get() + ringLength, 0.0f);
    ringIsClear = true;
    std::fill (writePositions.begin(), writePositions.end(), 0);
    std::fill (readPositions.begin(), readPositions.end(), 0);
    std::fill (heldRuns.begin(), heldRuns.end(), size);
    std::fill (heldBits.begin(), heldBits.end(), 0);
}

void SampleDelayLine::setDelay (float newDelayInSamples)
{
    delay = juce::jlimit (0.0f, (float) maximumDelay, newDelayInSamples);
    // Beyond its owner's reach the ring has no history: such a delay is cut to the reach.
    jassert (delay <= (float) longestDelay);
    delay = std::min (delay, (float) longestDelay);
    // 2.25 becomes 2 whole samples and 0.25 of the way to the one before. That older sample is
    // still in the ring, since the delay never exceeds longestDelay.
    delayInt = (int) std::floor (delay);
    delayFrac = delay - (float) delayInt;
}

void SampleDelayLine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto channels = std::min (block.getNumChannels(), writePositions.size());
    for (size_t channel = 0; channel < channels; ++channel)
        process ((int) channel, block.getChannelPointer (channel), (int) block.getNumSamples());
}

void SampleDelayLine::process (int channel, float* samples, int numSamples)
{
    const auto c = (size_t) channel;
    // Copying needs a whole delay, both positions together, as separate pushes and pops can part
    // them, and room for block plus delay. A ring of 1024 with a delay of 500 takes up to 524
    // samples this way; longer blocks go sample by sample.
    if (delayFrac == 0.0f && writePositions[c] == readPositions[c] && numSamples + delayInt <= size)
    {
        copyThrough (channel, samples, numSamples);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        pushSample (channel, samples[i]);
        samples[i] = popSample (channel);
    }
}

void SampleDelayLine::copyThrough (int channel, float* samples, int numSamples)
{
    if (numSamples <= 0)
        return;
    auto& position = writePositions[(size_t) channel];
    auto& heldRun = heldRuns[(size_t) channel];
    auto& held = heldBits[(size_t) channel];
    const auto first = bitsOf (samples[0]);
    const bool uniform = BlockPeak::allHold (samples, numSamples, samples[0]);
    if (uniform && first == held && heldRun >= size)
    {
        // One value into a ring holding only it: every sample read is that value, which the block holds already.
        position = (position + numSamples) & mask;
        readPositions[(size_t) channel] = position;
        return;
    }
    // In a ring of 1024, two blocks of 512 equal samples after a signal raise the run to 512, then
    // 1024, and the third block takes the shortcut above. A mixed block sets the run to 0.
    heldRun = uniform ? std::min (size, (first == held ? heldRun : 0) + numSamples) : 0;
    held = first;
    auto* line = ring.get() + (size_t) channel * (size_t) size;
    ringIsClear = false;
    // Copies n samples between the run of the ring from start (wrapping) and the block.
    const auto copy = [this, line, samples] (int start, int n, bool intoRing) {
        // From 1000 in a ring of 1024, 100 samples split into 24 up to the end and 76 from the
        // start.
        const auto first = std::min (n, size - start);
        if (intoRing)
        {
            std::copy (samples, samples + first, line + start);
            std::copy (samples + first, samples + n, line);
        }
        else
        {
            std::copy (line + start, line + start + first, samples);
            std::copy (line, line + (n - first), samples + first);
        }
    };
    // Written first, so the delayed run may reach into this block; it never reaches
    // what the block overwrote, as the block and the delay fit in the ring.
    copy (position, numSamples, true);
    // The mask also wraps a negative start: position 100 less a delay of 500 is -400, which
    // becomes 624 in a ring of 1024.
    copy ((position - delayInt) & mask, numSamples, false);
    position = (position + numSamples) & mask;
    readPositions[(size_t) channel] = position;
}

bool SampleDelayLine::holdsOnlySilence() const
{
    for (size_t c = 0; c < heldRuns.size(); ++c)
        if (! holdsOnly ((int) c, 0.0f))
            return false;
    return true;
}

bool SampleDelayLine::holdsOnly (int channel, float value) const
{
    const auto c = (size_t) channel;
    // A fractional delay answers no even over a constant ring, because process would then go
    // sample by sample and set the run to 0.
    return delayFrac == 0.0f && c < heldRuns.size() && heldRuns[c] >= size && heldBits[c] == bitsOf (value)
        && writePositions[c] == readPositions[c];
}

void SampleDelayLine::advanceSilence (int channels, int numSamples)
{
    // Ring, runs and held bits stay as they are, which is right only while the ring holds the
    // block's value throughout. A negative channel count moves nothing.
    for (size_t c = 0; c < std::min ((size_t) std::max (0, channels), writePositions.size()); ++c)
    {
        writePositions[c] = (writePositions[c] + numSamples) & mask;
        readPositions[c] = writePositions[c];
    }
}
