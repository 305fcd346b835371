#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

// Triangular dither for the output: plain (one 16-bit step) or shaped by a
// chain of nine equaliser stages and raised in level. Both shaped designs are
// computed in prepare so that a mode change on the audio thread only copies
// numbers.
class DitherOstrel
{
public:
    static constexpr int numShapingStages = 9;
    static constexpr float outputTrimGain = 0.99982733f;

    using ShapingFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                         juce::dsp::IIR::Coefficients<float>>;
    using StageCoefficients = std::array<float, 6>;
    using ChainDesign = std::array<StageCoefficients, numShapingStages>;

    DitherOstrel();

    void prepare (double sampleRate, int blockSize, int channels);
    void changeFilters();
    void process (juce::dsp::AudioBlock<float> block);
    // Whether a block passes with no noise and no change of filters (a block of +0 stays +0).
    bool addsNothing() const noexcept { return mode == lastMode && noiseAmplitude == 0.0f; }

    static float amplitudeForMode (int ditherMode);
    // Raw (b0, b1, b2, a0, a1, a2) of one stage for mode 2 or 3.
    static StageCoefficients designStage (int stage, int shapedMode, double sampleRate);

    int mode = 0;
    // Written by the processor every block: the oversampler runs at a factor above 1.
    bool oversamplingOn = false;

    juce::AudioBuffer<float> noiseBuffer;
    juce::Random random;
    float noiseAmplitude = 0.0f;
    int lastMode = 0;
    juce::dsp::ProcessSpec spec { 48000.0, 512, 1 };
    std::array<ShapingFilter, numShapingStages> shapingFilters;

private:
    void processChunk (juce::dsp::AudioBlock<float> block);
    void fillNoise (int numSamples);
    void shapeNoise (int numSamples);

    // Index 0 is mode 2, index 1 mode 3.
    std::array<ChainDesign, 2> shapedDesigns {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DitherOstrel)
};
