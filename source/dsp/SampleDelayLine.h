#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <optional>
#include <vector>

// The framework's linearly interpolating delay line, sample for sample, on a
// power-of-two ring written forwards: the positions wrap with a mask instead
// of a division, a whole-sample delay reads one sample instead of
// interpolating two, and a block with a whole-sample delay is two copies.
class SampleDelayLine
{
public:
    // The longest delay an owner asks for: a time at the prepared rate plus a
    // number of samples. The ring then holds that much history and a block
    // rather than the whole maximum, so the block's copies stay in the cache.
    struct Reach
    {
        double seconds = 0.0;
        int samples = 0;
    };

    explicit SampleDelayLine (int maximumDelayInSamples);
    SampleDelayLine (int maximumDelayInSamples, Reach reach);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    void setDelay (float newDelayInSamples);
    float getDelay() const { return delay; }
    int getMaximumDelayInSamples() const { return maximumDelay; }

    void pushSample (int channel, float sample)
    {
        auto& position = writePositions[(size_t) channel];
        ring[(size_t) channel * (size_t) size + (size_t) position] = sample;
        ringIsClear = false;
        heldRuns[(size_t) channel] = 0;
        position = (position + 1) & mask;
    }

    float popSample (int channel)
    {
        auto& position = readPositions[(size_t) channel];
        const auto* line = ring.get() + (size_t) channel * (size_t) size;
        const auto index = position - delayInt;
        auto result = line[(size_t) (index & mask)];
        if (delayFrac != 0.0f)
            result += delayFrac * (line[(size_t) ((index - 1) & mask)] - result);
        position = (position + 1) & mask;
        return result;
    }

    // Push, then pop, every sample of every channel.
    void process (const juce::dsp::ProcessContextReplacing<float>& context);
    void process (int channel, float* samples, int numSamples);

    // Whether every channel's ring holds only +0 and a block would take the whole-sample
    // copies: a block of +0 then passes unchanged, and only the positions move.
    bool holdsOnlySilence() const;
    // The same for one channel and any value, bit for bit: a block of that value passes unchanged.
    bool holdsOnly (int channel, float value) const;
    // What process does to such a ring with a block of n samples of the value it holds in its
    // first channels, without touching the block.
    void advanceSilence (int channels, int numSamples);
    int writePosition (int channel) const { return writePositions[(size_t) channel]; }

private:
    // A whole-sample delay as two copies: the block into the ring, then the delayed run out of it.
    void copyThrough (int channel, float* samples, int numSamples);

    int maximumDelay;
    std::optional<Reach> reach;
    int longestDelay;
    int size = 1;
    int mask = 0;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
    juce::HeapBlock<float> ring;
    size_t ringLength = 0;
    bool ringIsClear = true;
    std::vector<int> writePositions, readPositions;
    // Per channel, how many samples of one value (its bits) were written last in a row, up to
    // the ring's size: at the size the ring holds nothing else.
    std::vector<int> heldRuns;
    std::vector<std::uint32_t> heldBits;
};
