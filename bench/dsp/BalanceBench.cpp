/*
 * Times one block of the balance stage by making its calls one by one, in the order analysis,
 * control values, equaliser. The settings are written before setContext, and the object keeps its
 * state from one iteration to the next. Fresh noise between -0.25 and 0.25 is drawn inside the
 * loop, so the time per iteration includes filling the buffer.
 */
#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "dsp/BalanceOstrel.h"

// Analyser pass plus equaliser at balance 10, stereo, 48 kHz, 512-sample
// blocks: the real-time factor is (512 / 48000 s) divided by the time per
// iteration.
static void BM_BalanceBlock (benchmark::State& state)
{
    constexpr int rate = 48000, blockSize = 512;
    BalanceOstrel balance;
    balance.bandReferences = { 0.5f, 0.487f, 0.392f, 0.25f, 0.1212f, 0.121f };
    balance.bandEnabled = { false, false, true, true, true, true };
    balance.attackSeconds = 0.021f;
    balance.releaseSeconds = 0.101f;
    balance.bandRangeDb = 3.45f;
    balance.eqQ = balance.highShelfQ = balance.analysisQ = 0.71f;
    balance.correctionWeight = 0.6f;
    // The cast truncates: 2.1033 ms at 48 kHz is 100.96 samples, which becomes 100.
    balance.eqDelaySamples = (int) (2.1033f / 1000.0f * rate);
    balance.setContext (rate, 2, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

        juce::dsp::AudioBlock<float> block (buffer);
        // measureRMS and calculateCV take no arguments, so the block length has to reach them
        // through the object.
        balance.numSamples = blockSize;
        balance.designAnalysisFilters();
        balance.setParams();
        balance.filterBands (block);
        balance.measureRMS();
        balance.calculateCV();
        balance.equalise (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Without the cast, 512 / 48000 would be an integer division and give 0 seconds.
    reportShareOfCore (state, blockSize / (double) rate);
}
BENCHMARK (BM_BalanceBlock);
