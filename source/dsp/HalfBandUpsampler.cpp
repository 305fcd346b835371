#include "HalfBandUpsampler.h"

#include "dsp/BlockPeak.h"
#include "dsp/FirDotProducts.h"

void HalfBandUpsampler::prepare (int numChannels, int maximumBlockSize, const std::vector<StageDesign>& designs)
{
    preparedBlockSize = std::max (0, maximumBlockSize);
    const auto channels = std::max (0, numChannels);
    stages.assign (designs.size(), {});
    int length = preparedBlockSize;
    for (size_t s = 0; s < designs.size(); ++s)
    {
        auto& stage = stages[s];
        const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (designs[s].transitionWidth,
                                                                                                     designs[s].attenuationDb);
        const auto* fir = design->getRawCoefficients();
        const auto n = (int) design->getFilterOrder() + 1;
        const auto newest = (n - 1) / 2;
        // The framework keeps inputs at the even places of an n-long state, newest last:
        // place k holds the input (n - 1 - k) / 2 samples old, oldest-first index k / 2.
        stage.taps.assign ((size_t) newest + 1, 0.0f);
        for (int k = 0; k < n / 2; k += 2)
        {
            stage.taps[(size_t) (k / 2)] += fir[k];
            stage.taps[(size_t) (newest - k / 2)] += fir[k];
        }
        const auto centrePlace = n / 2 + 1;
        stage.centreIndex = centrePlace % 2 == 0 && centrePlace < n ? centrePlace / 2 : -1;
        stage.centreTap = fir[n / 2];
        stage.history.assign ((size_t) channels, std::vector<float> (stage.taps.size() - 1 + (size_t) length, 0.0f));
        length *= 2;
        stage.output.setSize (channels, std::max (1, length));
    }
    reset();
}

void HalfBandUpsampler::reset()
{
    for (auto& stage : stages)
    {
        for (auto& h : stage.history)
            std::fill (h.begin(), h.end(), 0.0f);
        stage.output.clear();
    }
}

juce::dsp::AudioBlock<float> HalfBandUpsampler::process (const juce::dsp::AudioBlock<const float>& input)
{
    if (stages.empty())
        return {};
    const auto channels = std::min ((int) input.getNumChannels(), stages.front().output.getNumChannels());
    auto numSamples = std::min ((int) input.getNumSamples(), preparedBlockSize);
    if (channels <= 0 || numSamples <= 0)
        return {};

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* source = input.getChannelPointer ((size_t) ch);
        auto length = numSamples;
        for (auto& stage : stages)
        {
            upsample (stage, ch, source, length);
            source = stage.output.getReadPointer (ch);
            length *= 2;
        }
    }
    return juce::dsp::AudioBlock<float> (stages.back().output)
        .getSubsetChannelBlock (0, (size_t) channels)
        .getSubBlock (0, (size_t) (numSamples * getFactor()));
}

// The history keeps the last taps - 1 inputs (doubled, for the gain of the
// factor), oldest first, and the block goes in after them, so every output's
// window is one contiguous run.
void HalfBandUpsampler::upsample (Stage& stage, int channel, const float* input, int numSamples)
{
    auto& h = stage.history[(size_t) channel];
    const auto length = (int) stage.taps.size();
    const auto kept = length - 1;
    // +0 in every window gives +0 out and leaves a history of +0: nothing to compute.
    if (BlockPeak::allPositiveZero (input, numSamples) && BlockPeak::allPositiveZero (h.data(), kept))
    {
        std::fill_n (stage.output.getWritePointer (channel), 2 * numSamples, 0.0f);
        return;
    }
    // A plain loop the compiler vectorises, instead of the framework's call per block.
    auto* fresh = h.data() + kept;
    for (int i = 0; i < numSamples; ++i)
        fresh[i] = input[i] * 2.0f;
    FirDotProducts::computeFoldedHalfBand (stage.taps.data(), length, stage.centreTap, stage.centreIndex, h.data(), numSamples,
                                           stage.output.getWritePointer (channel));
    std::copy (h.begin() + numSamples, h.begin() + numSamples + kept, h.begin());
}

bool HalfBandUpsampler::holdsOnlySilence() const
{
    for (const auto& stage : stages)
        for (const auto& h : stage.history)
            if (! BlockPeak::allPositiveZero (h.data(), (int) stage.taps.size() - 1))
                return false;
    return true;
}
