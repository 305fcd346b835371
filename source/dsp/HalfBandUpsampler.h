#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Upsampling by two per stage through the half-band equiripple filters the
// framework's oversampler designs for the same transition widths and
// attenuations: the same taps, the same delay, the same gain. Each output is
// one contiguous dot product over the kept history and the block, where the
// framework shifts its state by one sample and sums with a stride of two.
class HalfBandUpsampler
{
public:
    struct StageDesign
    {
        float transitionWidth;
        float attenuationDb;
    };

    // Allocates; call while processing is suspended.
    void prepare (int numChannels, int maximumBlockSize, const std::vector<StageDesign>& stages);
    void reset();

    // factor x N samples per channel for the N input samples; valid until the next call.
    juce::dsp::AudioBlock<float> process (const juce::dsp::AudioBlock<const float>& input);

    int getFactor() const { return 1 << (int) stages.size(); }
    bool isPrepared() const { return ! stages.empty(); }
    // Whether every kept input is +0: a block of +0 then gives +0 throughout and leaves it so.
    bool holdsOnlySilence() const;

private:
    struct Stage
    {
        // taps[j] weighs the j-th oldest of the last taps.size() inputs for the even output.
        std::vector<float> taps;
        float centreTap = 0.0f;
        int centreIndex = 0;
        std::vector<std::vector<float>> history;
        juce::AudioBuffer<float> output;
    };

    static void upsample (Stage& stage, int channel, const float* input, int numSamples);

    std::vector<Stage> stages;
    int preparedBlockSize = 0;
};
