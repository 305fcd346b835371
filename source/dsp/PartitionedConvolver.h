#pragma once

#include <memory>
#include <vector>

#include <juce_dsp/juce_dsp.h>

// One channel of FIR convolution without added latency: the response is cut
// into equal partitions convolved by FFT (overlap-add), and the partition the
// input is filling is transformed again on every call, so each output sample
// is ready in the call its input arrives. Everything is allocated in prepare.
class PartitionedConvolver
{
public:
    // Partitions are sized for calls of up to maxBlockSize samples.
    void prepare (const float* impulseResponse, int length, int maxBlockSize);
    void reset();
    // In place, any number of samples.
    void process (float* samples, int numSamples);

    int getPartitionSize() const { return partitionSize; }

    // Calls of at most this size fill a partition in one go. Larger partitions
    // make the framework's FFT allocate its scratch space.
    static constexpr int maxPartitionSize = 2048;
    // Below this, a transform per call costs more than a longer partition saves.
    static constexpr int minPartitionSize = 64;

private:
    void processWithinPartition (float* samples, int numSamples);
    void accumulateOlderPartitions();
    void finishPartition();

    float* spectrumOf (std::vector<float>& spectra, int partition) { return spectra.data() + (size_t) partition * spectrumFloats(); }
    size_t spectrumFloats() const { return 2 * (size_t) partitionSize + 2; }

    std::unique_ptr<juce::dsp::FFT> fft;
    int partitionSize = 0;
    int numPartitions = 0;
    int fillPosition = 0;
    int newestPartition = 0;
    std::vector<float> responseSpectra;
    std::vector<float> inputSpectra;
    std::vector<float> olderPartitionsSum;
    std::vector<float> inputPartition;
    std::vector<float> transformBuffer;
    std::vector<float> overlap;
};
