#include "PartitionedConvolver.h"

#include <algorithm>

namespace
{
// out += a * b over interleaved complex bins.
void multiplyAdd (float* out, const float* a, const float* b, size_t floats)
{
    for (size_t i = 0; i < floats; i += 2)
    {
        const auto re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const auto im = a[i] * b[i + 1] + a[i + 1] * b[i];
        out[i] += re;
        out[i + 1] += im;
    }
}
} // namespace

void PartitionedConvolver::prepare (const float* impulseResponse, int length, int maxBlockSize)
{
    length = std::max (0, length);
    partitionSize = std::min (juce::nextPowerOfTwo (std::max (1, maxBlockSize)), juce::nextPowerOfTwo (std::max (1, length)));
    partitionSize = juce::jlimit (minPartitionSize, maxPartitionSize, partitionSize);
    numPartitions = std::max (1, (length + partitionSize - 1) / partitionSize);

    const auto fftSize = 2 * partitionSize;
    fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 (fftSize)));
    // The framework's real transforms use the whole buffer as complex scratch.
    transformBuffer.assign (2 * (size_t) fftSize, 0.0f);

    responseSpectra.assign ((size_t) numPartitions * spectrumFloats(), 0.0f);
    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (transformBuffer.begin(), transformBuffer.end(), 0.0f);
        const auto start = p * partitionSize;
        const auto taps = std::min (partitionSize, length - start);
        std::copy (impulseResponse + start, impulseResponse + start + taps, transformBuffer.begin());
        fft->performRealOnlyForwardTransform (transformBuffer.data(), true);
        std::copy_n (transformBuffer.begin(), spectrumFloats(), spectrumOf (responseSpectra, p));
    }

    inputSpectra.assign ((size_t) numPartitions * spectrumFloats(), 0.0f);
    olderPartitionsSum.assign (spectrumFloats(), 0.0f);
    inputPartition.assign ((size_t) partitionSize, 0.0f);
    overlap.assign ((size_t) partitionSize, 0.0f);
    reset();
}

void PartitionedConvolver::reset()
{
    std::fill (inputSpectra.begin(), inputSpectra.end(), 0.0f);
    std::fill (olderPartitionsSum.begin(), olderPartitionsSum.end(), 0.0f);
    std::fill (inputPartition.begin(), inputPartition.end(), 0.0f);
    std::fill (overlap.begin(), overlap.end(), 0.0f);
    fillPosition = 0;
    newestPartition = 0;
}

void PartitionedConvolver::process (float* samples, int numSamples)
{
    jassert (partitionSize > 0);
    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, partitionSize - fillPosition);
        processWithinPartition (samples, n);
        samples += n;
        numSamples -= n;
    }
}

void PartitionedConvolver::processWithinPartition (float* samples, int numSamples)
{
    // What the earlier partitions of the input add stays the same while this one fills.
    if (fillPosition == 0)
        accumulateOlderPartitions();

    std::copy_n (samples, numSamples, inputPartition.begin() + fillPosition);
    std::copy (inputPartition.begin(), inputPartition.end(), transformBuffer.begin());
    std::fill (transformBuffer.begin() + partitionSize, transformBuffer.end(), 0.0f);
    fft->performRealOnlyForwardTransform (transformBuffer.data(), true);

    const auto partitionComplete = fillPosition + numSamples == partitionSize;
    if (partitionComplete)
        std::copy_n (transformBuffer.begin(), spectrumFloats(), spectrumOf (inputSpectra, newestPartition));

    // This partition by the response's first, plus what the earlier ones add.
    auto* spectrum = transformBuffer.data();
    const auto* response = spectrumOf (responseSpectra, 0);
    for (size_t i = 0; i < spectrumFloats(); i += 2)
    {
        const auto re = spectrum[i], im = spectrum[i + 1];
        spectrum[i] = olderPartitionsSum[i] + response[i] * re - response[i + 1] * im;
        spectrum[i + 1] = olderPartitionsSum[i + 1] + response[i] * im + response[i + 1] * re;
    }
    fft->performRealOnlyInverseTransform (spectrum);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = spectrum[fillPosition + i] + overlap[(size_t) (fillPosition + i)];

    fillPosition += numSamples;
    if (partitionComplete)
        finishPartition();
}

void PartitionedConvolver::accumulateOlderPartitions()
{
    std::fill (olderPartitionsSum.begin(), olderPartitionsSum.end(), 0.0f);
    for (int k = 1; k < numPartitions; ++k)
    {
        const auto partition = (newestPartition - k + numPartitions) % numPartitions;
        multiplyAdd (olderPartitionsSum.data(), spectrumOf (responseSpectra, k), spectrumOf (inputSpectra, partition), spectrumFloats());
    }
}

void PartitionedConvolver::finishPartition()
{
    // The second half of the last transform is the tail the next partition's outputs carry.
    std::copy_n (transformBuffer.begin() + partitionSize, partitionSize, overlap.begin());
    std::fill (inputPartition.begin(), inputPartition.end(), 0.0f);
    fillPosition = 0;
    newestPartition = (newestPartition + 1) % numPartitions;
}
