#include "r8wrapperOstrel.h"

#include <zita-resampler/vresampler.h>

#include <cmath>

namespace
{
// The converter may emit one output more than the rate ratio gives when a
// call ends just after an output instant; the margin covers that rounding.
constexpr int outputMargin = 4;

int outputCapacityFor (int maximumInput, double ratio)
{
    return (int) std::ceil ((double) maximumInput * ratio) + outputMargin;
}
} // namespace

r8wrapperOstrel::r8wrapperOstrel() = default;
r8wrapperOstrel::~r8wrapperOstrel() = default;

void r8wrapperOstrel::setContext (juce::dsp::ProcessSpec input, juce::dsp::ProcessSpec output)
{
    inputSpec = input;
    outputSpec = output;
    numChannels = input.numChannels > 1 ? 2 : 1;

    const bool ratesMatch = input.sampleRate == output.sampleRate;
    juce::Logger::writeToLog ("resampler fs is it matching: " + juce::String (ratesMatch ? 1.0 : 0.0));

    for (auto& converter : resamplers)
        converter.reset();
    if (! ratesMatch)
        createConverters();

    const auto ratio = isPassThrough() ? 1.0 : output.sampleRate / input.sampleRate;
    const auto capacity = outputCapacityFor ((int) input.maximumBlockSize, ratio);
    outputBuffer.setSize (numChannels, capacity, false, true, true);
}

void r8wrapperOstrel::createConverters()
{
    const auto ratio = outputSpec.sampleRate / inputSpec.sampleRate;
    const auto relativeCutoff = 1.0 - transitionBandPercent / 100.0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto converter = std::make_unique<VResampler>();
        if (converter->setup (ratio, 1, filterHalfLength, relativeCutoff) != 0)
        {
            // A ratio the library cannot convert: the signal passes unconverted.
            for (auto& created : resamplers)
                created.reset();
            return;
        }

        // Half a filter of leading zeros aligns output sample k with input sample k.
        converter->inp_count = (unsigned) (converter->inpsize() / 2 - 1);
        converter->inp_data = nullptr;
        converter->out_count = 1u << 20;
        converter->out_data = nullptr;
        converter->process();

        resamplers[(size_t) channel] = std::move (converter);
    }
}

juce::dsp::AudioBlock<float> r8wrapperOstrel::resample (juce::dsp::AudioBlock<float>& block)
{
    const auto numInput = juce::jmin ((int) block.getNumSamples(), (int) inputSpec.maximumBlockSize);
    const auto lastSourceChannel = (int) block.getNumChannels() - 1;
    const auto capacity = outputBuffer.getNumSamples();
    int produced = 0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* source = block.getChannelPointer ((size_t) juce::jmin (channel, lastSourceChannel));
        auto* destination = outputBuffer.getWritePointer (channel);

        if (isPassThrough())
        {
            std::copy (source, source + numInput, destination);
            produced = numInput;
            continue;
        }

        auto& converter = *resamplers[(size_t) channel];
        converter.inp_count = (unsigned) numInput;
        converter.inp_data = source;
        converter.out_count = (unsigned) capacity;
        converter.out_data = destination;
        converter.process();
        jassert (converter.inp_count == 0);

        if (channel == 0)
            produced = capacity - (int) converter.out_count;
    }

    return juce::dsp::AudioBlock<float> (outputBuffer).getSubBlock (0, (size_t) produced);
}
