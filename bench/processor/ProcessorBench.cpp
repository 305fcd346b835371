#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "../BenchSupport.h"
#include "processor/PluginProcessor.h"

// The whole chain at 48 kHz in 512-sample blocks over 20 s of noise, stereo
// and mono, per configuration; core_percent is CPU time over audio time.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int noiseBlocks = (int) (20.0 * rate) / blockSize;

using Settings = std::vector<std::pair<const char*, float>>;

struct Configuration
{
    const char* name;
    Settings settings;
};

const Settings everyStageAtFive { { "threshold", 12.0f }, { "truePeakAware", 1.0f }, { "balance", 5.0f },
                                  { "softSat", 5.0f },    { "weight", 5.0f },        { "width", 5.0f } };

Settings with (Settings base, const Settings& more)
{
    base.insert (base.end(), more.begin(), more.end());
    return base;
}

const Settings limiterAlone { { "balanceBypassed", 1.0f }, { "softSatBypassed", 1.0f }, { "weightBypassed", 1.0f },
                              { "widthBypassed", 1.0f }, { "oversampling", 0.0f } };

const std::vector<Configuration>& configurations()
{
    static const std::vector<Configuration> table {
        { "defaults", {} },
        { "every_stage_at_5_x1", with (everyStageAtFive, { { "oversampling", 0.0f } }) },
        { "every_stage_at_5_x2", with (everyStageAtFive, { { "oversampling", 1.0f } }) },
        { "every_stage_at_5_x4", with (everyStageAtFive, { { "oversampling", 2.0f } }) },
        { "every_stage_at_5_x8", with (everyStageAtFive, { { "oversampling", 3.0f } }) },
        { "every_stage_at_5_x16", with (everyStageAtFive, { { "oversampling", 4.0f } }) },
        { "every_stage_at_5_x32", with (everyStageAtFive, { { "oversampling", 5.0f } }) },
        { "limiter_alone_true_peak_x1", with (limiterAlone, { { "truePeakAware", 1.0f } }) },
        { "everything_bypassed_x1", with (limiterAlone, { { "globalBypassed", 1.0f } }) },
        // Each stage on its own over the limiter alone without true peak, so a regression shows where it came from.
        { "stage_limiter_x1", limiterAlone },
        { "stage_true_peak_x1", with (limiterAlone, { { "truePeakAware", 1.0f } }) },
        { "stage_weight_5_x1", with (limiterAlone, { { "weightBypassed", 0.0f }, { "weight", 5.0f } }) },
        { "stage_weight_0_x1", with (limiterAlone, { { "weightBypassed", 0.0f } }) },
        { "stage_width_5_x1", with (limiterAlone, { { "widthBypassed", 0.0f }, { "width", 5.0f } }) },
        { "stage_balance_5_x1", with (limiterAlone, { { "balanceBypassed", 0.0f }, { "balance", 5.0f } }) },
        { "stage_balance_0_x1", with (limiterAlone, { { "balanceBypassed", 0.0f } }) },
        { "stage_soft_sat_5_x1", with (limiterAlone, { { "softSatBypassed", 0.0f }, { "softSat", 5.0f } }) },
        { "stage_soft_sat_0_x1", with (limiterAlone, { { "softSatBypassed", 0.0f } }) },
        { "stage_oversampling_x2", with (limiterAlone, { { "oversampling", 1.0f } }) },
        { "stage_oversampling_x32", with (limiterAlone, { { "oversampling", 5.0f } }) },
        { "stage_dither_x1", with (limiterAlone, { { "ditherMode", 2.0f } }) },
    };
    return table;
}

void apply (VorlaneAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

const juce::AudioBuffer<float>& noise()
{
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
            benchmark::RegisterBenchmark (name.c_str(), [&configuration, channels] (benchmark::State& state) {
                runChain (state, configuration, channels);
            })->Unit (benchmark::kMicrosecond);
        }
    return true;
}();
} // namespace
