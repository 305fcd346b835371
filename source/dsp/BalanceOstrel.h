#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

#include "dsp/BalanceBandSplitter.h"
#include "dsp/BalanceBiquad.h"
#include "dsp/SampleDelayLine.h"
#include "dsp/r8wrapperOstrel.h"

// Tonal balance: measures the level spread over six bands against a
// reference curve, publishes measurement windows for the assistant and moves
// the bands towards the reference with six ramped filters per channel.
//
// One pass per block: set numSamples, then setParams, filterBands (block),
// measureRMS, calculateCV and equalise (block). Nothing here allocates after
// setContext.
class BalanceOstrel
{
public:
    static constexpr int numBands = 6;
    static constexpr double internalSampleRate = 42000.0;
    static constexpr int maximumDelaySamples = 48000;

    BalanceOstrel();
    ~BalanceOstrel();

    // Allocates; call while processing is suspended.
    void setContext (int sampleRate, int numChannels, int maximumBlockSize);

    void setParams();
    void designAnalysisFilters();
    void filterBands (juce::dsp::AudioBlock<float>& block);
    void measureRMS();
    void calculateCV();
    void equalise (juce::dsp::AudioBlock<float>& block);
    // In place of a pass that would change nothing (no correction, no
    // measurement): the block is only delayed as the equaliser delays it, and
    // like a bypass the analysis and the equaliser resume from where they stood.
    void delayOnly (juce::dsp::AudioBlock<float>& block);
    bool passChangesNothing() const noexcept { return correctionWeight == 0.0f && ! measuringEnabled; }
    // Whether delayOnly would pass a block of +0 unchanged, and what it does to the delay then.
    bool delayHoldsOnlySilence() const;
    void advanceDelayAtRest (int channels, int numSamples);

    // Settings, written by the processor.
    std::array<float, numBands> bandReferences { 0.5f, 0.58f, 0.4f, 0.28f, 0.18f, 0.05f };
    float correctionWeight = 0.0f;
    std::array<bool, numBands> bandEnabled { true, true, true, true, true, true };
    float attackSeconds = 0.5f;
    float releaseSeconds = 1.5f;
    float bandRangeDb = 2.0f;
    float eqDelaySeconds = 0.0013333f;
    bool measuringEnabled = false;
    int eqDelaySamples = 64;
    float eqQ = 0.7071f;
    float highShelfQ = 0.71f;
    float analysisQ = 0.70710677f;
    bool averageChannels = false;
    float makeUpGainDb = 0.5f;
    int numSamples = 0;

    // Measurement handshake with the assistant.
    std::array<float, numBands> bandLevels {};
    float measurementWindowSeconds = 3.0f;
    bool measurementConsumed = true;

    // Derived by setParams: the largest boost factor of each band.
    std::array<float, numBands> bandLimits { 3.0f, 3.0f, 2.0f, 2.0f, 2.0f, 2.0f };

    // Published level of a band whose share cannot be measured (silence).
    static constexpr float shareFloor = 1.0e-6f;

    // After calculateCV: the correction value of band (0 to 5) per sample.
    const float* getCorrectionValues (int band) const noexcept { return bandBuffers.getReadPointer (band); }
    const BiquadCoefficients& getBandFilterCoefficients (int band) const noexcept { return bandCoefficients[(size_t) band]; }
    const BiquadCoefficients& getPreFilterCoefficients() const noexcept { return preCoefficients; }
    // The coefficients the equaliser used for the last sample it processed.
    const BiquadCoefficients& getEqualiserCoefficients (int band) const noexcept { return eqCoefficients[(size_t) band]; }
    int getWindowLength() const noexcept { return windowLength; }

private:
    static constexpr int coefficientsPerBand = 5;
    static constexpr int numRingChannels = numBands * coefficientsPerBand;
    static constexpr int defaultChunkLength = 32;
    // The ring holds one frame of every band's coefficients per sample, padded
    // to whole vectors of four.
    static constexpr int frameLanes = 4;
    static constexpr int frameStride = (numRingChannels + frameLanes - 1) / frameLanes * frameLanes;

    int passLength() const noexcept;
    int windowLengthFor (double seconds) const noexcept;
    void copyDetourBack (juce::dsp::AudioBlock<float> detoured);
    void splitBands (int n, bool stereo);
    void followEnvelopes (const std::array<float*, numBands>& left, const std::array<const float*, numBands>& right, int n) noexcept;
    void accumulateWindows (const std::array<float*, numBands>& shares, int n);
    void publishWindow();
    void addToChunkSums (int start, int count) noexcept;
    void completeChunk (int samplesLeft);
    std::array<BiquadCoefficients, numBands> designEqualiserTargets() const;
    void writeRamp (const std::array<BiquadCoefficients, numBands>& targets);
    void smoothCoefficients (int n);
    void smoothRun (int start, int count) noexcept;
    float* ringFrame (int index) noexcept { return coefficientRing.data() + (size_t) index * frameStride; }
    void delayAudio (juce::dsp::AudioBlock<float>& block);
    void filterAudio (juce::dsp::AudioBlock<float>& block, int n);
    void loadEqualiserCoefficients (int ringIndex) noexcept;
    void resetEqualiserState();
    int wrapRingIndex (int index) const noexcept;

    juce::dsp::ProcessSpec spec {};
    double sampleRate = 0.0;
    int chunkLength = defaultChunkLength;
    int rampLength = defaultChunkLength;
    int chunkCount = 0;
    std::array<float, numBands> chunkSums {};
    float coefficientSmoothing = 0.05f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    std::array<float, 2> highBandFactors { 1.0f, 1.0f };
    std::array<float, numBands> windowSums {};
    int windowCount = 0;
    int windowLength = 192000;
    std::array<float, numBands> envelopes {};

    juce::AudioBuffer<float> analysisBuffer;
    // Bands 1 to 6 of the left side, then of the right side.
    juce::AudioBuffer<float> bandBuffers;

    BiquadCoefficients preCoefficients;
    std::array<BiquadCoefficients, numBands> bandCoefficients;
    BalanceBandSplitter bandSplitter;

    std::vector<float> coefficientRing;
    int ringLength = 1;
    std::array<float, frameStride> coefficientState {};
    int ringReadPosition = 0;
    int ringWritePosition = 0;
    std::array<BiquadCoefficients, numBands> eqCoefficients;
    // The equaliser's section states, the left side in lane 0, the right in lane 1.
    using SideVector = float __attribute__ ((vector_size (4 * sizeof (float))));
    std::array<SideVector, numBands> eqState1 {}, eqState2 {};
    SampleDelayLine eqDelayLine { maximumDelaySamples };

    r8wrapperOstrel toInternalRate;
    r8wrapperOstrel fromInternalRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BalanceOstrel)
};
