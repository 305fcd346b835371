#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// Sample-rate converter for blocks of one or two float channels, one
// zita-resampler converter for all of them (two channels interleaved: the
// library filters each one as a converter of its own would, and shares its
// bookkeeping between them). Equal rates pass the samples through unchanged.
// The number of samples a call returns follows the rate ratio and may differ
// from one call to the next by one sample.
class r8wrapperOstrel
{
public:
    r8wrapperOstrel();
    ~r8wrapperOstrel();

    // Allocates; not for the audio thread.
    void setContext (juce::dsp::ProcessSpec input, juce::dsp::ProcessSpec output);

    // Converts the block's first channels (at most the input's maximum block
    // size). The returned block points into this adapter and stays valid
    // until the next call.
    juce::dsp::AudioBlock<float> resample (juce::dsp::AudioBlock<float>& block);

    // The most samples one call can return: the input capacity of an
    // adapter that is fed by this one.
    int getOutputCapacity() const noexcept { return outputBuffer.getNumSamples(); }

    // Transition band in percent of the lower rate's Nyquist band.
    double transitionBandPercent = 3.0;

    // Half length of the converter's filter, in samples of the lower rate:
    // the library's longest, which gives more than 100 dB of stop-band
    // rejection over a 48 to 42 to 48 kHz round trip.
    static constexpr unsigned filterHalfLength = 96;

private:
    struct Converter;

    void createConverter();
    bool isPassThrough() const noexcept { return converter == nullptr; }
    int convertInterleaved (juce::dsp::AudioBlock<float>& block, int numInput);

    juce::dsp::ProcessSpec inputSpec {};
    juce::dsp::ProcessSpec outputSpec {};
    juce::AudioBuffer<float> outputBuffer;
    int numChannels = 2;
    std::unique_ptr<Converter> converter;
    std::vector<float> interleavedInput;
    std::vector<float> interleavedOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (r8wrapperOstrel)
};
