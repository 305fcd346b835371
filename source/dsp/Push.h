#pragma once

#include <array>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "dsp/CompressorOstrel.h"
#include "dsp/PartitionedConvolver.h"
#include "dsp/SampleDelayLine.h"
#include "dsp/SoftSaturation.h"
#include "dsp/TwoChannelBiquad.h"

// The weight stage: a parallel path (compressed down, then up, band-passed by
// a linear-phase convolution, tamed by a high shelf and softly saturated)
// added to the dry signal, which is delayed by the convolution's latency.
class Push
{
public:
    Push();

    void prepare (double sampleRate, int blockSize, int channels);
    void process (juce::dsp::AudioBlock<float> block);

    // Gain of the path for a weight amount w: 0.01 w up to 1, then
    // 0.001168 + 0.008832 w up to 26, and 0 outside 0..26 (NaN included).
    static float pathGain (float w);

    // Whether the wet path is not computed and the dry delay holds only +0, so a block of +0
    // passes unchanged; then advanceAtRest is what such a block does.
    bool restsOnSilence() const;
    void advanceAtRest (int channels, int numSamples);

    float stereoWidthPercent = 100.0f;
    float amount = 0.0f;
    float inputGainDb = 0.0f;
    float downAttack = 0.3f;
    float downRelease = 50.0f;
    float downRatio = 10.0f;
    float downThresholdDb = -10.0f;
    float downRangeDb = 10.0f;
    float upAttack = 13.42f;
    float upRelease = 50.0f;
    float upRatio = 4.3f;
    float upThresholdDb = 0.0f;
    float upRangeDb = 4.5f;
    float rmsCutoffHz = 100.0f;
    bool downRmsDetection = true;
    bool upRmsDetection = true;
    bool replaceDry = false;
    float latencySamples = 0.0f;
    float saturationMix = 0.6f;

    CompressorOstrel downCompressor;
    CompressorOstrel upCompressor;
    std::array<std::vector<float>, 6> impulseResponses;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> copyBuffer;
    PartitionedConvolver convolver;
    TwoChannelBiquad shelf;
    juce::dsp::ProcessSpec spec { 48000.0, 512, 1 };
    SampleDelayLine dryDelay { maxDryDelaySamples };
    SoftSaturation saturation;
    std::vector<float> currentImpulseResponse;

    static constexpr int maxDryDelaySamples = 48000;
    static constexpr int compressorMaxBlockSize = 65536;

private:
    void chooseImpulseResponse (double sampleRate);
    void designShelves (double sampleRate);
    void buildPathInput (const juce::dsp::AudioBlock<float>& block, int numSamples);
    void compressPath (int numSamples);
    void filterPath (int numSamples);
    void mixInto (juce::dsp::AudioBlock<float>& block, int numSamples);
    juce::dsp::AudioBlock<float> wetBlock (int numSamples);

    int pathChannels = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Push)
};
