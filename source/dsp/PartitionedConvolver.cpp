/*
 * Convolves one or two channels in place with an impulse response cut into equal partitions,
 * working on spectra of twice the partition length. The prepare step must run first: it sizes
 * every buffer and transforms the response, so that processing only fills memory already there.
 * Input gathers in a partition that is transformed again on each call, multiplied by the
 * response's first partition and added to a sum over earlier input spectra. Output therefore comes
 * out in the same call, without waiting for a full partition. Both channels share the fill
 * position, the ring index and the scratch buffers.
 */
#include "PartitionedConvolver.h"

#include <algorithm>

namespace
{
using Complex = juce::dsp::Complex<float>;

// Written out: the library's complex product checks for infinities on every call.
inline Complex times (Complex a, Complex b)
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

// Bin k of the real transform from bin k of the paired one and its mirror
// (bin n - k, taken conjugated).
inline Complex splitBin (Complex z, Complex mirrorSource, Complex twiddle)
{
    // With z the transform of even + i odd samples, z plus its conjugated mirror leaves the even
    // samples' spectrum and their difference the odd samples'. The twiddle then puts the odd
    // samples back one step later in time.
    const auto mirrored = std::conj (mirrorSource);
    const Complex even { 0.5f * (z.real() + mirrored.real()), 0.5f * (z.imag() + mirrored.imag()) };
    // (z - mirrored) / 2i
    const Complex odd { 0.5f * (z.imag() - mirrored.imag()), -0.5f * (z.real() - mirrored.real()) };
    const auto turned = times (twiddle, odd);
    return { even.real() + turned.real(), even.imag() + turned.imag() };
}

void multiplyAdd (Complex* out, const Complex* sum, const Complex* a, const Complex* b, size_t bins)
{
    for (size_t i = 0; i < bins; ++i)
    {
        // The product is taken before out[i] is written, so out may be the same array as sum, a or
        // b. Callers rely on this both ways.
        const auto product = times (a[i], b[i]);
        out[i] = { sum[i].real() + product.real(), sum[i].imag() + product.imag() };
    }
}
} // namespace

void PartitionedConvolver::prepare (const float* impulseResponse, int length, int maxBlockSize)
{
    length = std::max (0, length);
    // A response shorter than the block gets the smaller partition. If the limits allow 512, a
    // block of 500 and a response of 3000 give min (512, 4096) = 512 and (3000 + 511) / 512 = 6
    // partitions, the last holding 440 samples and zeros.
    partitionSize = std::min (juce::nextPowerOfTwo (std::max (1, maxBlockSize)), juce::nextPowerOfTwo (std::max (1, length)));
    partitionSize = juce::jlimit (minPartitionSize, maxPartitionSize, partitionSize);
    numPartitions = std::max (1, (length + partitionSize - 1) / partitionSize);
    // A complex transform of partitionSize points serves 2 * partitionSize real samples, since
    // they are packed in pairs.
    fft = std::make_unique<juce::dsp::FFT> (juce::roundToInt (std::log2 ((double) partitionSize)));

    twiddles.resize (binsPerSpectrum());
    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar (1.0f, (float) (-juce::MathConstants<double>::pi * (double) k / partitionSize));
    pairs.assign ((size_t) partitionSize, {});
    pairsTransformed.assign ((size_t) partitionSize, {});
    spectrum.assign (binsPerSpectrum(), {});
    timeBuffer.assign (2 * (size_t) partitionSize, 0.0f);

    responseSpectra.assign ((size_t) numPartitions * binsPerSpectrum(), {});
    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (timeBuffer.begin(), timeBuffer.end(), 0.0f);
        const auto start = p * partitionSize;
        // An empty response still gets one partition; nothing is copied then, its spectrum is zero
        // and the output is silence.
        std::copy_n (impulseResponse + start, std::min (partitionSize, length - start), timeBuffer.begin());
        forwardTransform (timeBuffer.data(), timeBuffer.size(), spectrumOf (responseSpectra, p));
    }

    for (auto& channel : channels)
    {
        channel.inputSpectra.assign ((size_t) numPartitions * binsPerSpectrum(), {});
        channel.olderPartitionsSum.assign (binsPerSpectrum(), {});
        channel.inputPartition.assign ((size_t) partitionSize, 0.0f);
        channel.overlap.assign ((size_t) partitionSize, 0.0f);
    }
    reset();
}

void PartitionedConvolver::reset()
{
    for (auto& channel : channels)
    {
        std::fill (channel.inputSpectra.begin(), channel.inputSpectra.end(), Complex {});
        std::fill (channel.olderPartitionsSum.begin(), channel.olderPartitionsSum.end(), Complex {});
        std::fill (channel.inputPartition.begin(), channel.inputPartition.end(), 0.0f);
        std::fill (channel.overlap.begin(), channel.overlap.end(), 0.0f);
    }
    fillPosition = 0;
    newestPartition = 0;
}

void PartitionedConvolver::process (float* first, float* second, int numSamples)
{
    jassert (partitionSize > 0);
    for (int done = 0; done < numSamples;)
    {
        // A piece never crosses a partition's end: with 512 per partition, position 400 and 300
        // samples, the pieces are 112 and 188.
        const auto n = std::min (numSamples - done, partitionSize - fillPosition);
        processWithinPartition (channels[0], first + done, n);
        if (second != nullptr)
            processWithinPartition (channels[1], second + done, n);

        done += n;
        fillPosition += n;
        if (fillPosition == partitionSize)
        {
            fillPosition = 0;
            // The slot moved to holds the oldest spectrum, which no response partition needs any
            // more, so it can be overwritten when this partition completes.
            newestPartition = (newestPartition + 1) % numPartitions;
        }
    }
}

void PartitionedConvolver::processWithinPartition (Channel& channel, float* samples, int numSamples)
{
    // What the earlier partitions of the input add stays the same while this one fills.
    if (fillPosition == 0)
        accumulateOlderPartitions (channel);

    std::copy_n (samples, numSamples, channel.inputPartition.begin() + fillPosition);
    // The samples not yet received are still zeros here. They could only affect later outputs, so
    // the ones returned now are already final. Each call costs a full transform both ways, however
    // few samples it brings.
    forwardTransform (channel.inputPartition.data(), (size_t) partitionSize, spectrum.data());

    // With one partition no older spectrum is ever read.
    const auto partitionComplete = fillPosition + numSamples == partitionSize;
    // Has to come before the multiplication below, which overwrites the input's spectrum with the
    // product.
    if (partitionComplete && numPartitions > 1)
        std::copy (spectrum.begin(), spectrum.end(), spectrumOf (channel.inputSpectra, newestPartition));

    // This partition by the response's first, plus what the earlier ones add.
    multiplyAdd (spectrum.data(), channel.olderPartitionsSum.data(), spectrumOf (responseSpectra, 0), spectrum.data(), binsPerSpectrum());
    inverseTransform (spectrum.data(), timeBuffer.data());

    for (int i = 0; i < numSamples; ++i)
        samples[i] = timeBuffer[(size_t) (fillPosition + i)] + channel.overlap[(size_t) (fillPosition + i)];

    // The second half of the last transform is the tail the next partition's outputs carry.
    if (partitionComplete)
    {
        // Replaced only after the loop above has read the old tail to its end. Clearing the input
        // keeps the next partition's unfilled part at zero.
        std::copy (timeBuffer.begin() + partitionSize, timeBuffer.end(), channel.overlap.begin());
        std::fill (channel.inputPartition.begin(), channel.inputPartition.end(), 0.0f);
    }
}

void PartitionedConvolver::accumulateOlderPartitions (Channel& channel)
{
    auto* sum = channel.olderPartitionsSum.data();
    std::fill_n (sum, binsPerSpectrum(), Complex {});
    for (int k = 1; k < numPartitions; ++k)
    {
        // Input from k partitions ago meets response partition k. With 4 partitions and the newest
        // at 1, k = 3 reads slot (1 - 3 + 4) % 4 = 2.
        const auto partition = (newestPartition - k + numPartitions) % numPartitions;
        multiplyAdd (sum, sum, spectrumOf (responseSpectra, k), spectrumOf (channel.inputSpectra, partition), binsPerSpectrum());
    }
}

// Even samples as real parts, odd as imaginary: the half-size transform holds
// both halves' spectra, parted by their symmetry. The samples from count on
// (an even number) are zeros.
void PartitionedConvolver::forwardTransform (const float* samples, size_t count, Complex* bins)
{
    const auto half = (size_t) partitionSize;
    for (size_t n = 0; n < count / 2; ++n)
        pairs[n] = { samples[2 * n], samples[2 * n + 1] };
    std::fill (pairs.begin() + (std::ptrdiff_t) (count / 2), pairs.end(), Complex {});
    fft->perform (pairs.data(), pairsTransformed.data(), false);

    // Bins 0 and half both pair the transform's bin 0 with itself.
    const auto* z = pairsTransformed.data();
    // Apart from the loop because z[half - k] would lie past the end at k = 0. For samples 1, 2
    // and then zeros, z[0] is 1 + 2i: bin 0 becomes 1 + 2 = 3 and bin half 1 - 2 = -1.
    bins[0] = splitBin (z[0], z[0], twiddles[0]);
    for (size_t k = 1; k < half; ++k)
        bins[k] = splitBin (z[k], z[half - k], twiddles[k]);
    bins[half] = splitBin (z[0], z[0], twiddles[half]);
}

void PartitionedConvolver::inverseTransform (const Complex* bins, float* samples)
{
    const auto half = (size_t) partitionSize;
    for (size_t k = 0; k < half; ++k)
    {
        const auto x = bins[k];
        const auto mirrored = std::conj (bins[half - k]);
        const Complex even { 0.5f * (x.real() + mirrored.real()), 0.5f * (x.imag() + mirrored.imag()) };
        // Undoes the forward split: half the difference is the twiddle times the odd spectrum, and
        // as the twiddle has magnitude 1, its conjugate cancels it. At k = 0 the mirror is
        // bins[half], so that last bin must be filled too.
        const auto odd = times (std::conj (twiddles[k]), { 0.5f * (x.real() - mirrored.real()), 0.5f * (x.imag() - mirrored.imag()) });
        // even + i odd
        pairs[k] = { even.real() - odd.imag(), even.imag() + odd.real() };
    }
    fft->perform (pairs.data(), pairsTransformed.data(), true);

    for (size_t n = 0; n < half; ++n)
    {
        samples[2 * n] = pairsTransformed[n].real();
        samples[2 * n + 1] = pairsTransformed[n].imag();
    }
}
