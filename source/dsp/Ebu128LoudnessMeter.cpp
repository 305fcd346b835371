/*
 * Measures loudness by K-weighting and squaring each block, adding the squares into short bins,
 * and working out new short-term, momentary and integrated values as bins fill. The bins of each
 * channel form a 3 s ring; completeBin reads it, runs the gating step every 100 ms and then clears
 * the oldest bin for reuse. Gated blocks feed a running energy sum, which sets the relative gate,
 * and a histogram, from which the integrated value is summed afresh. prepareToPlay has to come
 * before any audio, as it sizes the ring and the bins that advanceBins cuts a block into.
 */
#include "Ebu128LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double absoluteGate = -70.0;
constexpr double relativeGateOffset = -10.0;
constexpr double histogramFloor = -1000.0;
constexpr double loudnessOffset = -0.691;
constexpr float noValue = -300.0f;

double loudnessOfEnergy (double energy)
{
    return 10.0 * std::log10 (energy) + loudnessOffset;
}

float loudnessOrNoValue (double energy)
{
    // The comparison fails for zero and for NaN, so neither reaches the logarithm; tiny positive
    // energies are held at -300.
    return energy > 0.0 ? (float) std::max ((double) noValue, loudnessOfEnergy (energy)) : noValue;
}

int tenthsRoundedAwayFromZero (double loudness)
{
    // The cast drops the fraction, so half a tenth is first added outwards: -23.06 becomes -230.6,
    // then -231.1, then key -231, while -23.04 ends at -230.
    const double tenths = 10.0 * loudness;
    return (int) (tenths > 0.0 ? tenths + 0.5 : tenths - 0.5);
}
} // namespace

Ebu128LoudnessMeter::Ebu128LoudnessMeter()
    : preFilter (SecondOrderIIRFilter::makeKWeightingPreFilter()),
      rlbFilter (SecondOrderIIRFilter::makeKWeightingRlbFilter())
{
}

int Ebu128LoudnessMeter::binRateFor (double sampleRate, int expectedRequestRate)
{
    // Rounds up to a multiple of ten, at least 10: 25 gives 30 and 30 stays 30. At such rates 100
    // ms and 400 ms are whole numbers of bins.
    int rate = expectedRequestRate < 10 ? 10 : ((expectedRequestRate - 1) / 10) * 10 + 10;
    // Steps on until a bin holds a whole number of samples. A request of 65 at 48000 Hz starts at
    // 70, which leaves a remainder of 50, and settles on 80, or 600 samples a bin.
    while ((int) sampleRate % rate != 0)
    {
        rate += 10;
        if (rate > sampleRate / 2.0)
            return 10;
    }
    return rate;
}

void Ebu128LoudnessMeter::prepareToPlay (double sampleRate, int numberOfInputChannels, int estimatedSamplesPerBlock, int expectedRequestRate)
{
    // Allocating here spares processBlock from doing it while blocks stay within this size.
    if (workBuffer.getNumChannels() != numberOfInputChannels || workBuffer.getNumSamples() != estimatedSamplesPerBlock)
        workBuffer.setSize (numberOfInputChannels, estimatedSamplesPerBlock);

    preFilter.prepareToPlay (sampleRate, numberOfInputChannels);
    rlbFilter.prepareToPlay (sampleRate, numberOfInputChannels);
    // One state serves two channels, rounded up: five channels need three.
    kWeighting.assign ((size_t) (std::max (0, numberOfInputChannels) + 1) / 2, KWeightingPair {});

    const int binRate = binRateFor (sampleRate, expectedRequestRate);
    numberOfBins = 3 * binRate;
    samplesPerBin = (int) (sampleRate / binRate);
    samplesIn3s = numberOfBins * samplesPerBin;
    // As doubles, 0.1 and 0.4 lie slightly above the decimal values, so the casts cannot lose a
    // bin.
    binsPer100ms = (int) (0.1 * binRate);
    binsPer400ms = (int) (0.4 * binRate);
    samplesIn400ms = samplesPerBin * binsPer400ms;
    currentBin = 0;
    samplesInCurrentBin = 0;

    const auto channels = (size_t) numberOfInputChannels;
    binSums.assign (channels, std::vector<double> ((size_t) numberOfBins, 0.0));
    shortTermMeans.assign (channels, 0.0);
    momentaryMeans.assign (channels, 0.0);
    channelWeights.assign (channels, 1.0);
    // Weights go by channel index alone; stereo has neither of these two.
    for (size_t surround : { (size_t) 3, (size_t) 4 })
        if (surround < channels)
            channelWeights[surround] = 1.41;

    reset();
}

void Ebu128LoudnessMeter::reset()
{
    for (auto& bins : binSums)
        std::fill (bins.begin(), bins.end(), 0.0);
    binsUntilGatingBlock = 1;
    binsMeasured = 0;
    gatedBlockCount = 0;
    gatedEnergySum = 0.0;
    relativeGate = absoluteGate;
    blockHistogram.clear();
    integratedLoudness = noValue;
    shortTermLoudness = noValue;
}

void Ebu128LoudnessMeter::processBlock (const juce::AudioBuffer<float>& buffer)
{
    // Weighting and squaring overwrite their input, so they work on a copy. The flag lets JUCE
    // keep the present memory when it is large enough.
    workBuffer.makeCopyOf (buffer, true);

    applyKWeightingAndSquare();
    advanceBins (workBuffer.getNumSamples(), true);
}

bool Ebu128LoudnessMeter::restsOnSilence() const noexcept
{
    return std::all_of (kWeighting.begin(), kWeighting.end(), [] (const KWeightingPair& pair) { return pair.isClear(); });
}

void Ebu128LoudnessMeter::processSilence (int numSamples)
{
    // With non-zero states the filters would still ring, and that energy would be missing from the
    // bins.
    jassert (restsOnSilence());
    advanceBins (numSamples, false);
}

void Ebu128LoudnessMeter::advanceBins (int length, bool addSquares)
{
    int position = 0;
    while (position < length)
    {
        const int rest = length - position;
        // Strictly less, so a bin that is exactly filled is closed at once. With 1470 samples a
        // bin, 1000 already in and 1000 to come, 470 close this bin and 530 start the next.
        if (samplesInCurrentBin + rest < samplesPerBin)
        {
            addToCurrentBin (position, rest, addSquares);
            return;
        }
        const int toFill = samplesPerBin - samplesInCurrentBin;
        addToCurrentBin (position, toFill, addSquares);
        position += toFill;
        completeBin();
    }
}

void Ebu128LoudnessMeter::applyKWeightingAndSquare()
{
    const int channels = std::min (workBuffer.getNumChannels(), preFilter.getNumChannels());
    for (int first = 0; first < channels; first += 2)
    {
        auto* left = workBuffer.getWritePointer (first);
        // An odd last channel has no partner and is passed with a null right pointer.
        auto* right = first + 1 < channels ? workBuffer.getWritePointer (first + 1) : nullptr;
        kWeighting[(size_t) (first / 2)].weightAndSquare (preFilter.getCoefficients(), rlbFilter.getCoefficients(), left, right, workBuffer.getNumSamples());
    }
}

void Ebu128LoudnessMeter::addToCurrentBin (int startSample, int numSamples, bool addSquares)
{
    // A bin is a sum of squares from +0: adding +0 leaves it as it is.
    const int channels = addSquares ? std::min (workBuffer.getNumChannels(), (int) binSums.size()) : 0;
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* squares = workBuffer.getReadPointer (channel, startSample);
        // The 0.0 start value makes the sum run in double although the squares are float.
        binSums[(size_t) channel][(size_t) currentBin] += std::accumulate (squares, squares + numSamples, 0.0);
    }
    samplesInCurrentBin += numSamples;
}

void Ebu128LoudnessMeter::completeBin()
{
    for (size_t channel = 0; channel < binSums.size(); ++channel)
    {
        const auto& bins = binSums[channel];
        // The divisor is the full 3 s even while part of the ring is still zero, so a steady tone
        // climbs to its value over the first 3 s.
        shortTermMeans[channel] = std::accumulate (bins.begin(), bins.end(), 0.0) / samplesIn3s;

        double recent = 0.0;
        for (int back = 0; back < binsPer400ms; ++back)
            recent += bins[(size_t) ((currentBin - back + numberOfBins) % numberOfBins)];
        // Adding numberOfBins keeps the index from going negative: with 90 bins, bin 2 minus 5
        // becomes 87.
        momentaryMeans[channel] = recent / samplesIn400ms;
    }
    shortTermLoudness = loudnessOrNoValue (weightedSum (shortTermMeans));

    binsMeasured = std::min (binsMeasured + 1, binsPer400ms);
    // This counter runs upwards from 1. At 30 bins a second it fires on every third bin, and the
    // first block is evaluated at the twelfth, when 400 ms are complete.
    if (binsUntilGatingBlock == binsPer100ms)
    {
        binsUntilGatingBlock = 1;
        if (binsMeasured == binsPer400ms)
            evaluateGatingBlock();
    }
    else
    {
        ++binsUntilGatingBlock;
    }

    // The clearing must follow the sums above: the next bin is the oldest one, and it still
    // belonged to the window just measured.
    currentBin = (currentBin + 1) % numberOfBins;
    for (auto& bins : binSums)
        bins[(size_t) currentBin] = 0.0;
    samplesInCurrentBin = 0;
}

void Ebu128LoudnessMeter::evaluateGatingBlock()
{
    const double energy = weightedSum (momentaryMeans);
    const double loudness = loudnessOfEnergy (energy);

    if (loudness > absoluteGate)
    {
        ++gatedBlockCount;
        gatedEnergySum += energy;
        relativeGate = loudnessOfEnergy (gatedEnergySum / gatedBlockCount) + relativeGateOffset;
    }

    // Zero energy gives minus infinity, which fails both tests and so never reaches the conversion
    // to an integer key.
    if (loudness > histogramFloor)
    {
        ++blockHistogram[tenthsRoundedAwayFromZero (loudness)];
        updateIntegratedLoudness();
    }
}

void Ebu128LoudnessMeter::updateIntegratedLoudness()
{
    // Both gates hold: with quiet material the relative gate lies below -70.
    const int firstKey = std::max ((int) (10.0 * relativeGate), (int) (10.0 * absoluteGate));
    const auto first = blockHistogram.lower_bound (firstKey);
    // With no block at or above the gates, the previous integrated value stands.
    if (first == blockHistogram.end())
        return;

    double energySum = 0.0;
    double blockCount = 0.0;
    for (auto it = first; it != blockHistogram.end(); ++it)
    {
        // Turns a key back into energy, weighted by its count: -230 stands for -23.0, or about
        // 0.00588. The mean has to be taken over energies, not over decibels.
        energySum += it->second * std::pow (10.0, (it->first / 10.0 - loudnessOffset) / 10.0);
        blockCount += it->second;
    }
    integratedLoudness = (float) loudnessOfEnergy (energySum / blockCount);
}

float Ebu128LoudnessMeter::getMomentaryLoudness() const noexcept
{
    return loudnessOrNoValue (weightedSum (momentaryMeans));
}

double Ebu128LoudnessMeter::weightedSum (const std::vector<double>& means) const noexcept
{
    double sum = 0.0;
    for (size_t channel = 0; channel < means.size(); ++channel)
        sum += channelWeights[channel] * means[channel];
    return sum;
}
