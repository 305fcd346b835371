#pragma once

#include <map>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "KWeightingPair.h"
#include "SecondOrderIIRFilter.h"

// ITU-R BS.1770 loudness: K-weighting, squared samples summed into short bins,
// a 3 s short-term window, 400 ms gating blocks every 100 ms, the absolute
// (-70 LUFS) and relative (-10 LU) gates and a histogram of block loudness in
// tenths of LU for the integrated value. -300 LUFS means no value.
class Ebu128LoudnessMeter
{
public:
    Ebu128LoudnessMeter();

    void prepareToPlay (double sampleRate, int numberOfInputChannels, int estimatedSamplesPerBlock, int expectedRequestRate);
    void reset();
    void processBlock (const juce::AudioBuffer<float>& buffer);
    // Whether a block of +0 would leave the filters as they are: their states are +0.
    bool restsOnSilence() const noexcept;
    // What processBlock does with numSamples of +0 in every channel, when it rests on silence.
    void processSilence (int numSamples);

    float getShortTermLoudness() const noexcept { return shortTermLoudness; }
    float getIntegratedLoudness() const noexcept { return integratedLoudness; }
    // Loudness of the last 400 ms at the last completed bin.
    float getMomentaryLoudness() const noexcept;

private:
    void applyKWeightingAndSquare();
    // Fills bins from the squares in the work buffer, or from +0 squares, which add nothing.
    void advanceBins (int numSamples, bool addSquares);
    void addToCurrentBin (int startSample, int numSamples, bool addSquares);
    void completeBin();
    void evaluateGatingBlock();
    void updateIntegratedLoudness();
    double weightedSum (const std::vector<double>& means) const noexcept;

    static int binRateFor (double sampleRate, int expectedRequestRate);

    juce::AudioBuffer<float> workBuffer;
    // The filters give the coefficients for the rate; the states are the meter's own, a pair of channels at a time.
    SecondOrderIIRFilter preFilter, rlbFilter;
    std::vector<KWeightingPair> kWeighting;

    int numberOfBins = 0;
    int samplesPerBin = 0;
    int samplesIn3s = 0;
    int binsPer400ms = 0;
    int samplesIn400ms = 0;
    int binsPer100ms = 0;
    int binsUntilGatingBlock = 1;
    // Bins completed since the reset, up to binsPer400ms: no gating block is
    // taken before 400 ms of audio exist.
    int binsMeasured = 0;

    std::vector<std::vector<double>> binSums;
    int currentBin = 0;
    int samplesInCurrentBin = 0;
    std::vector<double> shortTermMeans, momentaryMeans;
    std::vector<double> channelWeights;

    int gatedBlockCount = 0;
    double gatedEnergySum = 0.0;
    double relativeGate = -70.0;
    std::map<int, int> blockHistogram;

    float integratedLoudness = -300.0f;
    float shortTermLoudness = -300.0f;
};
