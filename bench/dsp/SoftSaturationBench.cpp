#include <benchmark/benchmark.h>

#include "../BenchSupport.h"
#include "dsp/SoftSaturation.h"

// Each curve at softSat 5 on a stereo block of 512 host samples at 48 kHz
// oversampled 32 times, as the chain runs it at its highest factor.
static void BM_SoftSaturation32x (benchmark::State& state)
{
    constexpr int samples = 512 * 32;
    SoftSaturation saturation;
    saturation.curveType = (int) state.range (0);
    juce::AudioBuffer<float> source (2, samples), buffer (2, samples);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            source.setSample (c, i, 1.5f * (random.nextFloat() * 2.0f - 1.0f));

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (buffer);
        saturation.process (block, 5.0f * 1.01f / 40.0f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportShareOfCore (state, 512.0 / 48000.0);
}
BENCHMARK (BM_SoftSaturation32x)->DenseRange (0, 2);
