#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/FirDotProducts.h"

#include <array>
#include <vector>

// Reconstructs a host-rate signal at four times the rate the way a very high
// quality resampler does (flat to 0.911 of Nyquist, 168 dB down from Nyquist
// on) and gives, for every oversampled instant, the largest magnitude the
// reconstruction reaches around it: a parabola through three neighbours
// catches the peaks that fall between the oversampled points.
class TruePeakDetector
{
public:
    static constexpr int factor = 4;
    static constexpr int tapsPerPhase = 253;
    // Host samples from an input sample to the estimate of its peak.
    static constexpr int latencySamples = (tapsPerPhase - 1) / 2;

    TruePeakDetector();

    void prepare (int numChannels, int maximumBlockSize);
    void reset();
    bool isPrepared() const { return preparedBlockSize > 0; }

    // Returns factor x N magnitudes for the N input samples of each channel;
    // the view stays valid until the next call.
    juce::dsp::AudioBlock<float> process (const juce::dsp::AudioBlock<float>& input);

    // In place, one sample late: each output is the magnitude of the previous
    // sample, raised to the vertex of the parabola through it and its neighbours
    // when it is a turning point; carry holds the last two inputs. Eight at once
    // on AVX2, sixteen on AVX-512, with the same operations, so bit for bit the
    // one-at-a-time form; the path up to the kernels' best one.
    static void estimatePeaks (float* samples, int numSamples, std::array<float, 2>& carry);
    static void estimatePeaksOn (FirDotProducts::Path path, float* samples, int numSamples, std::array<float, 2>& carry);

private:
    void interpolate (const float* input, int numSamples, int channel, float* output);

    // Phase p's tap j weighs the j-th oldest of the last tapsPerPhase inputs.
    FirDotProducts::FoldedFourPhases phaseTaps;
    std::vector<std::vector<float>> history;
    std::vector<std::array<float, 2>> peakCarry;
    juce::AudioBuffer<float> output;
    int preparedBlockSize = 0;
};
