#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

// Whole processor, stereo, 48 kHz, 512-sample blocks: real-time factor is
// (512 / 48000 s) divided by the time per iteration.
static void BM_ProcessorBlock (benchmark::State& state)
{
    VorlaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter (512.0 / 48000.0 * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ProcessorBlock);
