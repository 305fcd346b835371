#include "r8wrapperOstrel.h"

#include <zita-resampler/resampler.h>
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

// Converts all of the input frames (null: zeros) into at most capacity frames
// (null: discarded); gives the count written.
template <typename Library>
int convert (Library& library, float* input, unsigned numInput, float* output, unsigned capacity)
{
    library.inp_count = numInput;
    library.inp_data = input;
    library.out_count = capacity;
    library.out_data = output;
    library.process();
    jassert (library.inp_count == 0);
    return (int) (capacity - library.out_count);
}

// Half a filter of leading zeros aligns output sample k with input sample k.
template <typename Library>
void primeWithZeros (Library& library)
{
    convert (library, nullptr, (unsigned) (library.inpsize() / 2 - 1), nullptr, 1u << 20);
}

bool isWholeNumber (double value)
{
    return value > 0.0 && value < 4.0e9 && value == std::floor (value);
}
} // namespace

// The converter of every channel: the library's tabulated one for the ratios of
// whole-number rates it supports (half the work), its interpolating one
// for any other ratio.
struct r8wrapperOstrel::Converter
{
    Resampler tabulated;
    VResampler interpolating;
    bool usesTabulated = false;

    bool setup (double inputRate, double outputRate, unsigned channels, double relativeCutoff)
    {
        usesTabulated = isWholeNumber (inputRate) && isWholeNumber (outputRate)
                     && tabulated.setup ((unsigned) inputRate, (unsigned) outputRate, channels, filterHalfLength, relativeCutoff) == 0;
        if (usesTabulated)
            primeWithZeros (tabulated);
        else if (interpolating.setup (outputRate / inputRate, channels, filterHalfLength, relativeCutoff) == 0)
            primeWithZeros (interpolating);
        else
            return false;
        return true;
    }

    int process (float* input, int numInput, float* output, int capacity)
    {
        return usesTabulated ? convert (tabulated, input, (unsigned) numInput, output, (unsigned) capacity)
                             : convert (interpolating, input, (unsigned) numInput, output, (unsigned) capacity);
    }
};

r8wrapperOstrel::r8wrapperOstrel() = default;
r8wrapperOstrel::~r8wrapperOstrel() = default;

void r8wrapperOstrel::setContext (juce::dsp::ProcessSpec input, juce::dsp::ProcessSpec output)
{
    inputSpec = input;
    outputSpec = output;
    numChannels = input.numChannels > 1 ? 2 : 1;

    const bool ratesMatch = input.sampleRate == output.sampleRate;
    juce::Logger::writeToLog ("resampler fs is it matching: " + juce::String (ratesMatch ? 1.0 : 0.0));

    converter.reset();
    if (! ratesMatch)
        createConverter();

    const auto ratio = isPassThrough() ? 1.0 : output.sampleRate / input.sampleRate;
    const auto capacity = outputCapacityFor ((int) input.maximumBlockSize, ratio);
    outputBuffer.setSize (numChannels, capacity, false, true, true);
    const auto interleaves = ! isPassThrough() && numChannels == 2;
    interleavedInput.assign (interleaves ? 2 * (size_t) input.maximumBlockSize : 0, 0.0f);
    interleavedOutput.assign (interleaves ? 2 * (size_t) capacity : 0, 0.0f);
}

void r8wrapperOstrel::createConverter()
{
    converter = std::make_unique<Converter>();
    // A ratio the library cannot convert: the signal passes unconverted.
    if (! converter->setup (inputSpec.sampleRate, outputSpec.sampleRate, (unsigned) numChannels, 1.0 - transitionBandPercent / 100.0))
        converter.reset();
}

juce::dsp::AudioBlock<float> r8wrapperOstrel::resample (juce::dsp::AudioBlock<float>& block)
{
    const auto numInput = juce::jmin ((int) block.getNumSamples(), (int) inputSpec.maximumBlockSize);
    int produced = numInput;

    if (isPassThrough())
    {
        const auto lastSourceChannel = (int) block.getNumChannels() - 1;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto* source = block.getChannelPointer ((size_t) juce::jmin (channel, lastSourceChannel));
            std::copy (source, source + numInput, outputBuffer.getWritePointer (channel));
        }
    }
    else if (numChannels == 1)
    {
        produced = converter->process (block.getChannelPointer (0), numInput, outputBuffer.getWritePointer (0), outputBuffer.getNumSamples());
    }
    else
    {
        produced = convertInterleaved (block, numInput);
    }

    return juce::dsp::AudioBlock<float> (outputBuffer).getSubBlock (0, (size_t) produced);
}

// A block of one channel feeds both sides.
int r8wrapperOstrel::convertInterleaved (juce::dsp::AudioBlock<float>& block, int numInput)
{
    const auto* left = block.getChannelPointer (0);
    const auto* right = block.getChannelPointer (block.getNumChannels() > 1 ? 1 : 0);
    auto* frames = interleavedInput.data();
    for (int i = 0; i < numInput; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }

    const auto produced = converter->process (frames, numInput, interleavedOutput.data(), outputBuffer.getNumSamples());
    const auto* converted = interleavedOutput.data();
    auto* outLeft = outputBuffer.getWritePointer (0);
    auto* outRight = outputBuffer.getWritePointer (1);
    for (int i = 0; i < produced; ++i)
    {
        outLeft[i] = converted[2 * i];
        outRight[i] = converted[2 * i + 1];
    }
    return produced;
}
