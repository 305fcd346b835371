#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The main window's frame budget is its 16 ms tick: one full paint and one tick with every meter
// moving, reported, never compared with a limit.

namespace
{
// Without a display named, the framework would open ":0", which may be some other program's server.
[[maybe_unused]] const bool displayChosen = []
{
    const auto* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        setenv ("DISPLAY", ":none", 1);
    return true;
}();

std::unique_ptr<VorlaneAudioProcessorEditor> openAt (VorlaneAudioProcessor& processor, float scale)
{
    processor.editorScale = scale;
    return std::make_unique<VorlaneAudioProcessorEditor> (processor);
}
} // namespace

// One whole-window paint, every layer and child, at 100 % and 200 % (argument: percent).
static void BM_MainWindowPaint (benchmark::State& state)
{
    VorlaneAudioProcessor processor;
    auto editor = openAt (processor, (float) state.range (0) / 100.0f);
    auto& main = editor->mainComponent;
    juce::Image target (juce::Image::ARGB, main.getWidth(), main.getHeight(), true);
    // The first paint decodes the artwork and builds the caches; the frames after it are measured.
    {
        juce::Graphics g (target);
        main.paintEntireComponent (g, false);
    }

    for (auto _ : state)
    {
        juce::Graphics g (target);
        main.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = (double) (main.getWidth() * main.getHeight());
}
BENCHMARK (BM_MainWindowPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// One refresh tick while the audio side publishes new peaks, loudness and gain reduction every
// tick, as with loud music playing.
static void BM_MainWindowTickWithMovingMeters (benchmark::State& state)
{
    VorlaneAudioProcessor processor;
    auto editor = openAt (processor, 1.0f);
    auto& main = editor->mainComponent;
    int tick = 0;

    for (auto _ : state)
    {
        const auto swing = (float) std::sin (0.37 * ++tick);
        for (auto& peak : processor.levelMeterPeakDb)
            peak.store (-12.0f + 9.0f * swing);
        for (auto& reduction : processor.gainReductionPeakDb)
            reduction.store (4.0f + 3.0f * swing);
        processor.maxGainReductionDb.store (7.0f + 3.0f * swing);
        processor.outputShortTermLoudness.store (-9.0f + 2.0f * swing);
        processor.outputIntegratedLoudness.store (-10.0f + swing);
        processor.truePeakMaxDb.store (-0.5f + 0.4f * swing);
        processor.driveLevel.store (50.0f + 40.0f * swing);
        main.timerCallback();
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MainWindowTickWithMovingMeters)->Unit (benchmark::kMicrosecond);
