#include "SampleDelayLine.h"

SampleDelayLine::SampleDelayLine (int maximumDelayInSamples)
    : maximumDelay (std::max (0, maximumDelayInSamples))
{
    size = (int) juce::nextPowerOfTwo (std::max (4, maximumDelay + 1));
    mask = size - 1;
}

void SampleDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto channels = (size_t) std::max (1u, spec.numChannels);
    ring.assign (channels * (size_t) size, 0.0f);
    writePositions.assign (channels, 0);
    readPositions.assign (channels, 0);
}

void SampleDelayLine::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (writePositions.begin(), writePositions.end(), 0);
    std::fill (readPositions.begin(), readPositions.end(), 0);
}

void SampleDelayLine::setDelay (float newDelayInSamples)
{
    delay = juce::jlimit (0.0f, (float) maximumDelay, newDelayInSamples);
    delayInt = (int) std::floor (delay);
    delayFrac = delay - (float) delayInt;
}

void SampleDelayLine::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto channels = std::min (block.getNumChannels(), writePositions.size());
    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            pushSample ((int) channel, samples[i]);
            samples[i] = popSample ((int) channel);
        }
    }
}
