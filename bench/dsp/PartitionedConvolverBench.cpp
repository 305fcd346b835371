#include <benchmark/benchmark.h>

#include <algorithm>

#include "../BenchSupport.h"

#include "dsp/PartitionedConvolver.h"
#include "dsp/WeightImpulseResponses.h"

// The weight stage's 48 kHz response on two channels in 512-sample blocks, as
// the stage runs it; the argument is the call size (512: one transform pair per
// call, 64: a host that sends small blocks).
static void BM_PartitionedConvolver (benchmark::State& state)
{
    const auto callSize = (int) state.range (0);
    const auto& responses = weightImpulseResponses();
    const auto& response = *std::find_if (responses.begin(), responses.end(), [] (const auto& r) { return r.sampleRate == 48000.0; });
    PartitionedConvolver convolver;
    convolver.prepare (response.taps, response.length, callSize);
    juce::AudioBuffer<float> input (2, 512), buffer (2, 512);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        for (int start = 0; start < 512; start += callSize)
            convolver.process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), callSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportShareOfCore (state, 512.0 / 48000.0);
}
BENCHMARK (BM_PartitionedConvolver)->Arg (512)->Arg (64);
