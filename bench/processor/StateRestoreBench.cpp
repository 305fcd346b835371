/*
 * Times setStateInformation alone on blocks that differ only in the attributes added to the root
 * tag. Each benchmark builds its block once, through blockOf, before the loop in
 * restoreIntoFreshInstance starts. That loop constructs a new processor for each iteration, so no
 * restore runs on an instance that has already restored.
 */
#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

// A state block into a fresh instance: a document's ordinary state beside blocks with 60,000
// attributes on the root (about 880 KB, under the size cap), all distinct or every name twice.
namespace
{
constexpr int rootAttributes = 60000;

juce::MemoryBlock blockOf (const juce::String& rootAttributesText)
{
    VorlaneAudioProcessor saved;
    juce::MemoryBlock ordinary;
    saved.getStateInformation (ordinary);
    // Two ints (8 bytes) precede the XML and one zero byte follows it, hence the 9 bytes taken
    // off.
    auto xml = juce::String::fromUTF8 (static_cast<const char*> (ordinary.getData()) + 8, (int) ordinary.getSize() - 9);
    xml = xml.replace ("<ostrelAPVTS", "<ostrelAPVTS" + rootAttributesText);

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) 0x21324356);
    // Counted after the insertion, in UTF-8 bytes, without the closing zero.
    out.writeInt ((int) xml.getNumBytesAsUTF8());
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return block;
}

juce::String distinctAttributes (int count, int timesEach)
{
    juce::MemoryOutputStream text;
    // Copies of a name sit side by side with equal values: count 2 and timesEach 2 give a0, a0,
    // a1, a1.
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < timesEach; ++k)
            text << " a" << i << "=\"" << i << "\"";
    return text.toString();
}

void restoreIntoFreshInstance (benchmark::State& state, const juce::MemoryBlock& block)
{
    state.counters["block_KB"] = (double) block.getSize() / 1000.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        state.ResumeTiming();
        processor->setStateInformation (block.getData(), (int) block.getSize());
        state.PauseTiming();
        // Destroyed while timing is paused, which keeps teardown out of the result.
        processor.reset();
        state.ResumeTiming();
    }
}

void BM_RestoreOrdinaryState (benchmark::State& state)
{
    restoreIntoFreshInstance (state, blockOf ({}));
}

void BM_RestoreManyRootAttributes (benchmark::State& state)
{
    restoreIntoFreshInstance (state, blockOf (distinctAttributes (rootAttributes, 1)));
}

void BM_RestoreEveryRootAttributeRepeated (benchmark::State& state)
{
    // Half the names, twice each, keeps the total at 60,000.
    restoreIntoFreshInstance (state, blockOf (distinctAttributes (rootAttributes / 2, 2)));
}
} // namespace

BENCHMARK (BM_RestoreOrdinaryState)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_RestoreManyRootAttributes)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_RestoreEveryRootAttributeRepeated)->Unit (benchmark::kMillisecond)->Iterations (3);
