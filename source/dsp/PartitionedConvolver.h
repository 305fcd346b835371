#pragma once

#include <array>
#include <memory>
#include <vector>

#include <juce_dsp/juce_dsp.h>

// FIR convolution of up to two channels through one response without added
// latency. The response is cut into equal partitions convolved by FFT
// (overlap-add); the partition the input is filling is transformed again on
// every call, so each output sample is ready in the call its input arrives.
// Real transforms of size 2n run as complex ones of size n on the samples
// taken in pairs. Everything is allocated in prepare.
class PartitionedConvolver
{
public:
    // Partitions are sized for calls of up to maxBlockSize samples.
    void prepare (const float* impulseResponse, int length, int maxBlockSize);
    void reset();
    // In place, any number of samples; second null throughout for one channel.
    void process (float* first, float* second, int numSamples);

    int getPartitionSize() const { return partitionSize; }

    // Calls of at most this size fill a partition in one go; it bounds the
    // transforms of long responses.
    static constexpr int maxPartitionSize = 2048;
    // Below this, a transform per call costs more than a longer partition saves.
    static constexpr int minPartitionSize = 64;

private:
    using Complex = juce::dsp::Complex<float>;

    struct Channel
    {
        std::vector<Complex> inputSpectra;
        std::vector<Complex> olderPartitionsSum;
        std::vector<float> inputPartition;
        std::vector<float> overlap;
    };

    void processWithinPartition (Channel& channel, float* samples, int numSamples);
    void accumulateOlderPartitions (Channel& channel);
    void forwardTransform (const float* samples, size_t count, Complex* bins);
    void inverseTransform (const Complex* bins, float* samples);

    // Bins 0 to partitionSize of a real transform of twice the partition.
    size_t binsPerSpectrum() const { return (size_t) partitionSize + 1; }
    Complex* spectrumOf (std::vector<Complex>& spectra, int partition) { return spectra.data() + (size_t) partition * binsPerSpectrum(); }

    std::unique_ptr<juce::dsp::FFT> fft;
    int partitionSize = 0;
    int numPartitions = 0;
    int fillPosition = 0;
    int newestPartition = 0;
    std::vector<Complex> responseSpectra;
    std::vector<Complex> twiddles;
    std::vector<Complex> pairs;
    std::vector<Complex> pairsTransformed;
    std::vector<Complex> spectrum;
    std::vector<float> timeBuffer;
    std::array<Channel, 2> channels;
};
