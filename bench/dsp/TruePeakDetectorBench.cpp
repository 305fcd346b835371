#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "dsp/TruePeakDetector.h"

// Stereo, 512-sample blocks at 48 kHz: the real-time factor is (512 / 48000 s)
// divided by the time per iteration.
static void BM_TruePeakDetector (benchmark::State& state)
{
    TruePeakDetector detector;
    detector.prepare (2, 512);
    juce::AudioBuffer<float> input (2, 512);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);
    const juce::dsp::AudioBlock<float> block (input);

    for (auto _ : state)
    {
        const auto estimates = detector.process (block);
        benchmark::DoNotOptimize (estimates.getChannelPointer (0));
    }
    reportShareOfCore (state, 512.0 / 48000.0);
}
BENCHMARK (BM_TruePeakDetector);
