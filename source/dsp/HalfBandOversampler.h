#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The framework's oversampler with half-band equiripple FIR stages, computed
// faster with the same results: the same designs, the same sums in the same
// order (bit for bit), the same latency and the same fractional delay that
// makes it whole. Each output is summed over the kept history and the block,
// eight outputs at once on AVX2, where the framework shifts its state by two
// samples for every output. With no stage the block is processed in place.
class HalfBandOversampler
{
public:
    struct StageDesign
    {
        float transitionWidthUp, attenuationUpDb, transitionWidthDown, attenuationDownDb;
    };

    // Allocates; call while processing is suspended.
    HalfBandOversampler (int numChannels, const std::vector<StageDesign>& stages, bool integerLatency);

    void initProcessing (size_t maximumBlockSize);
    void reset();

    juce::dsp::AudioBlock<float> processSamplesUp (juce::dsp::AudioBlock<float>& hostBlock);
    // The processed oversampled block, back into the host block.
    void processSamplesDown (juce::dsp::AudioBlock<float>& hostBlock);

    size_t getOversamplingFactor() const { return (size_t) 1 << stages.size(); }
    float getLatencyInSamples() const;
    // Whether every kept input is +0, so a block of +0 comes back +0 and changes nothing.
    bool holdsOnlySilence() const;

private:
    struct Filter
    {
        // fir[k] weighs the sum of the k / 2-th oldest and the k / 2-th newest of the kept inputs.
        std::vector<float> fir;
        int order = 0;
        int half() const { return order / 2; }
    };

    struct Stage
    {
        Filter up, down;
        std::vector<std::vector<float>> upHistory, downHistory, oddHistory;
        juce::AudioBuffer<float> buffer;
        float latency() const { return (float) (up.order + down.order) * 0.5f; }
    };

    void upsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input);
    void downsample (Stage& stage, juce::dsp::AudioBlock<float>& output);
    static void convolve (const Filter& filter, const float* history, int count, float* out, int stride);
    float uncompensatedLatency() const;

    int channels;
    std::vector<Stage> stages;
    bool useIntegerLatency;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> delay { 8 };
    float fractionalDelay = 0.0f;
};
