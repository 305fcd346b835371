/*
 * Times the limiter in two setups, main and true-peak, through one shared runner. The runner
 * configures the limiter for the oversampled rate, then calls setContext and reset, and feeds it
 * the same noise block on every iteration. The benchmark argument is the oversampling factor.
 */
#include <benchmark/benchmark.h>

#include "../BenchSupport.h"

#include "TruePeakGainComputerSettings.h"
#include "dsp/LimitingOstrel.h"

// Stereo, 512 host samples per block at 48 kHz; the limiter runs at 48 kHz x
// factor on blocks of 512 x factor. Real-time factor: (512 / 48000 s) divided
// by the time per block.
namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

void configureMain (LimitingOstrel& limiter, double rate)
{
    // Look-aheads are given in milliseconds and truncated to whole samples at the oversampled
    // rate: 0.3 ms is 14 samples at 48 kHz (14.4) and 57 at 192 kHz (57.6).
    limiter.lookAheadSamples = (int) (0.3 / 1000.0 * rate);
    limiter.clipPathBlend = 0.109f;
    limiter.clipDetectorOffset = false;
    limiter.preCompressorBypassed = false;
    limiter.preCompressor.lookAheadSamples = (int) (0.35 / 1000.0 * rate);
    limiter.preCompressor.thresholdDb = -2.0;
    limiter.preCompressor.ratio = 16.66;
    limiter.preCompressor.kneeDb = 4.66;
    limiter.preCompressor.depthRelease = true;
    auto& g = limiter.gainComputer;
    g.attackTime = 0.00586;
    g.releaseTime = 0.0888;
    g.ratio = 91.75;
    g.kneeDb = 1.0;
    g.linearEnvelopeMix = 0.25f;
    g.overTiming = true;
    g.overAttackMs = 1.5f;
    g.rangeDb = 1000.0;
}

void configureTruePeak (LimitingOstrel& limiter, double rate)
{
    // The 1 ms look-ahead goes with the attack and hold times of 0.001 s set by
    // configureTruePeakGainComputer, so change them together.
    limiter.lookAheadSamples = (int) (0.001 * rate);
    configureTruePeakGainComputer (limiter.gainComputer);
}

void runLimiter (benchmark::State& state, bool truePeak)
{
    const auto factor = (int) state.range (0);
    const auto rate = hostRate * factor;
    const auto blockSize = hostBlock * factor;

    LimitingOstrel limiter;
    if (truePeak)
        configureTruePeak (limiter, rate);
    else
        configureMain (limiter, rate);
    // The braces forbid an implicit narrowing from int, hence the cast.
    juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };
    limiter.setContext (spec, truePeak);
    limiter.reset();

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    juce::AudioBuffer<float> readout (3, blockSize);
    juce::Random random (1);
    // Noise between -2 and 2 peaks about 6 dB above full scale, which gives the limiter gain
    // reduction to do.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, 2.0f * (random.nextFloat() * 2.0f - 1.0f));

    for (auto _ : state)
    {
        // The copy (a few kilobytes) keeps the input hot on every block.
        buffer.makeCopyOf (source, true);
        // The limiter is handed a view of buffer, never of source, so source stays intact for the
        // next copy.
        juce::dsp::AudioBlock<float> block (buffer);
        // Only the main setup passes a readout buffer; the true-peak one passes null.
        limiter.process (block, truePeak ? nullptr : &readout);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // Host units serve for every factor, since block and rate grow together: 2048 / 192000 s
    // equals 512 / 48000 s, about 10.67 ms.
    reportShareOfCore (state, (double) hostBlock / hostRate);
}
} // namespace

static void BM_MainLimiter (benchmark::State& state)
{
    runLimiter (state, false);
}
BENCHMARK (BM_MainLimiter)->Arg (1)->Arg (4)->Arg (32);

static void BM_TruePeakLimiter (benchmark::State& state)
{
    runLimiter (state, true);
}
BENCHMARK (BM_TruePeakLimiter)->Arg (1)->Arg (4)->Arg (32);
