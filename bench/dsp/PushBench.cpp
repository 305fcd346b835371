#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "dsp/Push.h"

// Weight stage engaged at full weight, stereo, 48 kHz, 512-sample blocks:
// the real-time factor is (512 / 48000 s) divided by the time per iteration.
static void BM_PushBlock (benchmark::State& state)
{
    Push push;
    push.prepare (48000.0, 512, 2);
    push.amount = 26.0f;
    juce::AudioBuffer<float> input (2, 512), buffer (2, 512);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        push.process (juce::dsp::AudioBlock<float> (buffer));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportShareOfCore (state, 512.0 / 48000.0);
}
BENCHMARK (BM_PushBlock);
