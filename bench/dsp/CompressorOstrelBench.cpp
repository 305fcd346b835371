#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "TruePeakGainComputerSettings.h"

// The true-peak limiter's gain computer alone: stereo at 4 x 48 kHz in blocks
// of 4 x 512, on noise peaking at the given level against its 0 dB threshold,
// with the quiet levels' skip off (0) and on (1), and the divisors' skip of
// envelopes at rest off (0) and on (1).
namespace
{
constexpr double hostRate = 48000.0;
constexpr int factor = 4;
constexpr int blockSize = 512 * factor;

void BM_TruePeakGainComputer (benchmark::State& state)
{
    CompressorOstrel g;
    configureTruePeakGainComputer (g);
    g.quietLevelSkip = state.range (1) != 0;
    g.restDivisorSkip = state.range (2) != 0;
    g.setContext ((int) hostRate * factor, 2, blockSize);

    // A few blocks of noise, so the loud stretches fall in different places.
    constexpr int blocks = 16;
    juce::AudioBuffer<float> source (2, blocks * blockSize), buffer (2, blockSize);
    const auto peak = (float) std::pow (10.0, (double) state.range (0) / 20.0);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, peak * (random.nextFloat() * 2.0f - 1.0f));

    int block = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);
        block = (block + 1) % blocks;
        juce::dsp::AudioBlock<float> view (buffer);
        g.numSamples = blockSize;
        g.processConventional (view, false, nullptr);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportShareOfCore (state, blockSize / factor / hostRate);
}
} // namespace

BENCHMARK (BM_TruePeakGainComputer)->ArgNames ({ "peak_db", "skip", "rest" })->ArgsProduct ({ { -6, 1, 6 }, { 0, 1 }, { 0, 1 } });
