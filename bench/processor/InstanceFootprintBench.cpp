#include <benchmark/benchmark.h>

#include <fstream>

#include "processor/PluginProcessor.h"

// What an instance costs before and when its window opens: the time of each
// step, the process's resident memory after it (rss_MiB) and its high-water mark
// (peak_rss_MiB, for the whole run so far).
namespace
{
double statusMiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field, 0) == 0)
            return std::stod (line.substr (line.find (':') + 1)) / 1024.0;
    return 0.0;
}

void reportMemory (benchmark::State& state)
{
    state.counters["rss_MiB"] = statusMiB ("VmRSS:");
    state.counters["peak_rss_MiB"] = statusMiB ("VmHWM:");
}

juce::MemoryBlock stateWithAlternateTheme()
{
    VorlaneAudioProcessor saved;
    saved.apvts.state.setProperty ("unitBaseAltActive", true, nullptr);
    juce::MemoryBlock block;
    saved.getStateInformation (block);
    return block;
}
} // namespace

// The first instance of a process (no shared images alive yet).
static void BM_ProcessorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        reportMemory (state);
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond)->Iterations (10);

// A document's state, choosing a theme, into a fresh first instance.
static void BM_StateRestore (benchmark::State& state)
{
    const auto block = stateWithAlternateTheme();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        state.ResumeTiming();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        state.PauseTiming();
        reportMemory (state);
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_StateRestore)->Unit (benchmark::kMillisecond)->Iterations (10);

// The first window of a process, until every image it shows is decoded.
static void BM_FirstEditorCreation (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        state.ResumeTiming();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        processor->sharedImages->waitForDecodeAhead (60000);
        state.PauseTiming();
        reportMemory (state);
        editor.reset();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_FirstEditorCreation)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
