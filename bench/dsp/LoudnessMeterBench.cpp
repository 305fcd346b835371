#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "dsp/AudioRingBuffer.h"
#include "dsp/Ebu128LoudnessMeter.h"

namespace
{
juce::AudioBuffer<float> noise (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    juce::Random random (1);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}
} // namespace

// The audio thread's share: one block into the ring (the meter thread's
// read of the same frames is included, so the ring never fills).
// Arguments: channels, block size.
static void BM_LoudnessFeedRing (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const int blockSize = (int) state.range (1);
    AudioRingBuffer ring;
    ring.setSize (channels, 48000 * 2);
    auto block = noise (channels, blockSize);
    juce::AudioBuffer<float> chunk (channels, blockSize);
    const juce::dsp::AudioBlock<const float> view (block);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (ring.push (view));
        ring.pop (chunk);
        benchmark::DoNotOptimize (chunk.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_LoudnessFeedRing)->Args ({ 2, 512 })->Args ({ 2, 8192 })->Args ({ 1, 512 });

// The meter thread's share: K-weighting, bins, windows and gates over
// 2048-frame chunks. Real-time factor = audio seconds measured per second.
// Arguments: sample rate, channels.
static void BM_LoudnessMeasure (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const int channels = (int) state.range (1);
    constexpr int chunkSize = 2048;
    Ebu128LoudnessMeter meter;
    meter.prepareToPlay (sampleRate, channels, chunkSize, 20);
    auto chunk = noise (channels, chunkSize);

    for (auto _ : state)
    {
        meter.processBlock (chunk);
        benchmark::DoNotOptimize (meter.getIntegratedLoudness());
    }
    state.SetItemsProcessed (state.iterations() * chunkSize);
    reportShareOfCore (state, chunkSize / sampleRate);
}
BENCHMARK (BM_LoudnessMeasure)->Args ({ 48000, 2 })->Args ({ 192000, 2 })->Args ({ 48000, 1 });
