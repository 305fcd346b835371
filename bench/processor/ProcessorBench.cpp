#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

// The whole chain, stereo, 48 kHz, 512-sample blocks, per oversampling factor.
// realtime_factor is audio seconds processed per second of CPU.
static void BM_ProcessorChain (benchmark::State& state)
{
    VorlaneAudioProcessor processor;
    auto* oversampling = processor.apvts.getParameter ("oversampling");
    oversampling->setValueNotifyingHost (oversampling->convertTo0to1 ((float) state.range (0)));
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (1);
    auto refill = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.9f * (random.nextFloat() * 2.0f - 1.0f));
    };
    refill();
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        state.PauseTiming();
        refill();
        state.ResumeTiming();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter (512.0 / 48000.0 * (double) state.iterations(),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ProcessorChain)->DenseRange (0, 5)->Unit (benchmark::kMicrosecond);
