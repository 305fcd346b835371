#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <fstream>

#include "processor/PluginProcessor.h"

// What an instance costs before and when its window opens: the time of each
// step, the process's resident memory after it (rss_MiB) and its high-water mark
// (peak_rss_MiB, for the whole run so far), and the CPU an idle instance uses.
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

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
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

static void restoreIntoFreshInstance (benchmark::State& state, const juce::MemoryBlock& block)
{
    state.counters["block_KB"] = (double) block.getSize() / 1000.0;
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

// A document's state, choosing a theme, into a fresh first instance.
static void BM_StateRestore (benchmark::State& state)
{
    restoreIntoFreshInstance (state, stateWithAlternateTheme());
}
BENCHMARK (BM_StateRestore)->Unit (benchmark::kMillisecond)->Iterations (10);

// Beside it, blocks with 60,000 attributes on the root (about 880 KB, under the size cap), all
// distinct or every name twice.
static juce::MemoryBlock stateWithRootAttributes (int distinctNames, int timesEach)
{
    juce::MemoryBlock ordinary;
    VorlaneAudioProcessor().getStateInformation (ordinary);
    juce::MemoryOutputStream attributes;
    for (int i = 0; i < distinctNames; ++i)
        for (int k = 0; k < timesEach; ++k)
            attributes << " a" << i << "=\"" << i << "\"";
    const auto xml = juce::String::fromUTF8 (static_cast<const char*> (ordinary.getData()) + 8, (int) ordinary.getSize() - 9)
                         .replace ("<ostrelAPVTS", "<ostrelAPVTS" + attributes.toString());

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}

static void BM_StateRestoreManyRootAttributes (benchmark::State& state)
{
    restoreIntoFreshInstance (state, stateWithRootAttributes (60000, 1));
}
BENCHMARK (BM_StateRestoreManyRootAttributes)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_StateRestoreEveryRootAttributeRepeated (benchmark::State& state)
{
    restoreIntoFreshInstance (state, stateWithRootAttributes (30000, 2));
}
BENCHMARK (BM_StateRestoreEveryRootAttributeRepeated)->Unit (benchmark::kMillisecond)->Iterations (3);

// What a host that scans or batch-renders pays per instance, the window never opened:
// construct, prepare for 48 kHz stereo blocks of 512, one block, destroy. prepare_ms and
// unload_ms are those steps alone; rss_MiB is read after the block.
static void BM_PreparedInstanceLifetime (benchmark::State& state)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        const auto prepareStarted = juce::Time::getMillisecondCounterHiRes();
        processor->prepareToPlay (48000.0, 512);
        state.counters["prepare_ms"] = juce::Time::getMillisecondCounterHiRes() - prepareStarted;
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, 0.25f * (float) std::sin (0.1 * i));
        processor->processBlock (block, midi);
        state.PauseTiming();
        reportMemory (state);
        state.ResumeTiming();
        const auto unloadStarted = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        state.counters["unload_ms"] = juce::Time::getMillisecondCounterHiRes() - unloadStarted;
    }
}
BENCHMARK (BM_PreparedInstanceLifetime)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();

bool showsOnlyDecodedImages (const VorlaneAudioProcessor& processor)
{
    for (int slot = 0; slot < SharedGuiImages::numFixedImages; ++slot)
        if (slot != 38 && ! SharedGuiImages::isDecoded (processor.uiImages[slot]))
            return false;
    for (const auto* image : { &processor.knobSpriteSheet, &processor.knobLightsSheet, &processor.backgroundImage,
                               &processor.glimmetFrames })
        if (! SharedGuiImages::isDecoded (*image))
            return false;
    return true;
}

// The first window of a process, until every image is decoded: shown_ms until the
// ones it shows when it opens are (all but the version pop-up's picture).
static void BM_FirstEditorCreation (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        state.ResumeTiming();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        while (! showsOnlyDecodedImages (*processor))
            juce::Thread::sleep (1);
        state.counters["shown_ms"] = juce::Time::getMillisecondCounterHiRes() - started;
        processor->sharedImages->waitForDecodeAhead (60000);
        state.PauseTiming();
        reportMemory (state);
        editor.reset();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_FirstEditorCreation)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

juce::StringArray threadsOfThisProcess()
{
    juce::StringArray ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.add (task.getFileName());
    return ids;
}

juce::StringArray startedSince (const juce::StringArray& before)
{
    juce::StringArray started;
    for (const auto& id : threadsOfThisProcess())
        if (! before.contains (id))
            started.add (id);
    return started;
}

// Nanoseconds the threads have run, from the scheduler's own accounting.
double cpuSecondsOf (const juce::StringArray& threadIds)
{
    double total = 0.0;
    for (const auto& id : threadIds)
    {
        std::ifstream schedstat ("/proc/self/task/" + id.toStdString() + "/schedstat");
        double nanoseconds = 0.0;
        if (schedstat >> nanoseconds)
            total += nanoseconds * 1.0e-9;
    }
    return total;
}

// An activated instance that receives no audio, over ten seconds, as a share of one
// core: meter_threads_percent for the meters' threads (started by the preparation),
// instance_threads_percent for every thread its construction and preparation
// started, cpu_percent for the whole process (the framework's own threads among it).
static void BM_IdleInstanceCpu (benchmark::State& state)
{
    const auto beforeConstruction = threadsOfThisProcess();
    VorlaneAudioProcessor processor;
    const auto afterConstruction = threadsOfThisProcess();
    processor.prepareToPlay (48000.0, 512);
    const auto startedByPreparing = startedSince (afterConstruction);
    const auto startedByInstance = startedSince (beforeConstruction);
    juce::Thread::sleep (200);
    for (auto _ : state)
    {
        const double processBefore = processCpuSeconds();
        const double metersBefore = cpuSecondsOf (startedByPreparing);
        const double instanceBefore = cpuSecondsOf (startedByInstance);
        juce::Thread::sleep (10000);
        state.counters["cpu_percent"] = 100.0 * (processCpuSeconds() - processBefore) / 10.0;
        state.counters["meter_threads_percent"] = 100.0 * (cpuSecondsOf (startedByPreparing) - metersBefore) / 10.0;
        state.counters["meter_threads"] = startedByPreparing.size();
        state.counters["instance_threads_percent"] = 100.0 * (cpuSecondsOf (startedByInstance) - instanceBefore) / 10.0;
        state.counters["instance_threads"] = startedByInstance.size();
    }
    processor.releaseResources();
}
BENCHMARK (BM_IdleInstanceCpu)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
