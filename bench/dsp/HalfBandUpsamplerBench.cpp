/*
 * Times the upsampler on one fixed block of stereo noise. The input is filled once and passed as a
 * view of const samples, so it needs no fresh copy per iteration, while the upsampler carries its
 * state on from block to block.
 */
#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "dsp/HalfBandUpsampler.h"

// The processor's true-peak readout: stereo, 512-sample blocks at 48 kHz, up 8 times.
static void BM_HalfBandUpsampler (benchmark::State& state)
{
    HalfBandUpsampler upsampler;
    // Three pairs for three doublings: 2 x 2 x 2 = 8.
    upsampler.prepare (2, 512, { { 0.05f, -90.0f }, { 0.10f, -80.0f }, { 0.10f, -70.0f } });
    juce::AudioBuffer<float> input (2, 512);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);
    const juce::dsp::AudioBlock<const float> block (input);

    for (auto _ : state)
    {
        const auto upsampled = upsampler.process (block);
        benchmark::DoNotOptimize (upsampled.getChannelPointer (0));
    }
    reportShareOfCore (state, 512.0 / 48000.0);
}
BENCHMARK (BM_HalfBandUpsampler);
