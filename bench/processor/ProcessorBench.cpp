/*
 * Static initialisation registers the benchmarks, and each run then builds a processor of its own,
 * sets its buses and parameters, prepares it, waits for the chain to resume and warms it up before
 * the timed loop. The runs share one noise buffer, read block by block and wrapped at its end, so
 * a run of any length has input and generates none while timed.
 */
#include <benchmark/benchmark.h>

#include "../BenchSupport.h"
#include "../ChainConfigurations.h"
#include "processor/PluginProcessor.h"

// The whole chain at 48 kHz in 512-sample blocks over 20 s of noise, stereo
// and mono, per configuration; core_percent is CPU time over audio time.
namespace
{
using namespace ChainConfigurations;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// The cast covers the product, so this is integer division: 960000 / 512 = 1875 blocks with
// nothing left over.
constexpr int noiseBlocks = (int) (20.0 * rate) / blockSize;

void apply (VorlaneAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The table holds plain values, while setValueNotifyingHost takes 0 to 1. Each id must
        // name a parameter the processor has.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

const juce::AudioBuffer<float>& noise()
{
    // The fixed seed gives every run the same samples, between -0.5 and 0.5.
    static const auto buffer = [] {
        juce::AudioBuffer<float> b (2, noiseBlocks * blockSize);
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        return b;
    }();
    return buffer;
}

void runChain (benchmark::State& state, const Configuration& configuration, int channels)
{
    VorlaneAudioProcessor processor;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    apply (processor, configuration.settings);
    processor.setNonRealtime (true);
    processor.prepareToPlay (rate, blockSize);
    // Blocks come out silent, the chain skipped, until the message thread resumes it.
    for (int waited = 0; processor.isChainSuspended() && waited < 1000; ++waited)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto& source = noise();
    int block = 0;
    auto next = [&] {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, source, c, block * blockSize, blockSize);
        block = (block + 1) % noiseBlocks;
        processor.processBlock (buffer, midi);
    };
    // 200 blocks are 102400 samples, about 2.1 s of audio, processed outside the measurement.
    for (int i = 0; i < 200; ++i)
        next();

    for (auto _ : state)
    {
        next();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportShareOfCore (state, blockSize / rate);
}

// Registered at start-up from the table, one entry per configuration and width.
const bool registered = [] {
    for (const auto& configuration : configurations())
        for (const int channels : { 2, 1 })
        {
            const auto name = std::string ("BM_Chain/") + configuration.name + (channels == 2 ? "/stereo" : "/mono");
            // The lambda runs after this loop has ended, so the table must outlive it; channels is
            // a loop variable and is copied.
            benchmark::RegisterBenchmark (name.c_str(), [&configuration, channels] (benchmark::State& state) {
                runChain (state, configuration, channels);
            })->Unit (benchmark::kMicrosecond);
        }
    return true;
}();
} // namespace
