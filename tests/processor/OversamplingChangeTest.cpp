/*
 * Plays a sine through the processor, changes the oversampling factor halfway and compares the
 * result with a run that had the new factor from the start. renderChange brings the change about
 * by one of four paths, renderSteady makes the reference, and both go through renderBlock, which
 * appends the left channel to the output. Both runs start at frame 0 and must end with the same
 * latency, which is what allows a comparison sample by sample. The test then looks for jumps over
 * the whole run and for leftover differences after the change.
 */
#include <gtest/gtest.h>

#include "processor/ProcessorDriver.h"

// Every way an oversampling change reaches a playing processor fades the output out,
// rebuilds in silence and fades back in, real-time or offline. The blocks are driven as
// JUCE's LV2 and VST3 clients drive them: the offline flag is set before every block.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double frequency = 200.0;
constexpr float amplitude = 0.25f;
constexpr int changeBlock = 60;
constexpr int totalBlocks = 120;

enum class Path { parameter, stateRestore, switchToOffline, switchToRealTime };

// The exponents are powers of two and also the plain values of the oversampling parameter: 3 means
// 1 << 3, or 8x.
struct ChangeCase
{
    const char* name;
    Path path;
    bool offlineBefore;
    bool offlineAfter;
    int exponentBefore;
    int exponentAfter;
};

void PrintTo (const ChangeCase& c, std::ostream* os) { *os << c.name; }

float sineAt (juce::int64 frame)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) frame / rate);
}

void setParameter (VorlaneAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A block as the plug-in clients hand it over: skipped (silent) while suspended,
// the message thread serviced between blocks as it runs beside a real-time audio thread.
void renderBlock (VorlaneAudioProcessor& processor, bool offline, juce::int64 firstFrame, std::vector<float>& out)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, sineAt (firstFrame + i));
    processor.setNonRealtime (offline);
    juce::MidiBuffer midi;
    // While the chain is suspended the block counts as silence but still takes its place in the
    // output, so later frames stay aligned with the steady run.
    if (processor.isChainSuspended())
        block.clear();
    else
        processor.processBlock (block, midi);
    out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    // Offline no messages are dispatched between blocks, so a rebuild that waited for the message
    // thread would not be finished in time for the comparison.
    if (! offline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

struct Rendered
{
    std::vector<float> output;
    int latencyAfter = 0;
    int factorAfter = 0;
};

Rendered renderChange (const ChangeCase& c)
{
    ProcessorDriver driver (rate, blockSize, 2, c.offlineBefore);
    auto& p = driver.processor;
    // With this flag on, going offline raises the factor to 32x whatever the parameter says, so
    // the two switch paths need no parameter change.
    p.maxOversamplingOffline = c.path == Path::switchToOffline || c.path == Path::switchToRealTime;
    // On the way back to real time the parameter already holds the later factor: the run starts at
    // 32x because it is offline and drops to the parameter's 2x when the mode changes.
    setParameter (p, "oversampling", (float) (c.path == Path::switchToRealTime ? c.exponentAfter : c.exponentBefore));
    // Prepared again after the parameter is set, so that the run begins at the earlier factor and
    // not in the middle of a change.
    p.prepareToPlay (rate, blockSize);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    juce::MemoryBlock state;
    if (c.path == Path::stateRestore)
    {
        // A second processor supplies a state that carries the later factor, which leaves the one
        // under test untouched until the change block.
        ProcessorDriver other (rate, blockSize);
        setParameter (other.processor, "oversampling", (float) c.exponentAfter);
        other.processor.getStateInformation (state);
    }

    Rendered rendered;
    bool offline = c.offlineBefore;
    for (int b = 0; b < totalBlocks; ++b)
    {
        if (b == changeBlock)
        {
            // For the switch paths this is the whole change; renderBlock passes the new mode on
            // before it renders the block.
            offline = c.offlineAfter;
            if (c.path == Path::parameter)
                setParameter (p, "oversampling", (float) c.exponentAfter);
            if (c.path == Path::stateRestore)
                p.setStateInformation (state.getData(), (int) state.getSize());
        }
        renderBlock (p, offline, (juce::int64) b * blockSize, rendered.output);
    }
    // Gives queued messages time to run before the latency and the pending flag are read as final.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    rendered.latencyAfter = p.getLatencySamples();
    rendered.factorAfter = (int) p.oversampler->getOversamplingFactor();
    EXPECT_FALSE (p.isChainSuspended());
    EXPECT_FALSE (p.oversamplingChangePending.load());
    EXPECT_EQ (p.getLatencySamples(), p.getProcessingLatencyInSamples());
    return rendered;
}

// The same signal through a processor prepared for the new factor and left alone.
Rendered renderSteady (int exponent)
{
    // The reference is rendered offline even for the real-time cases. factorAfter keeps its 0 here
    // and is not read from this run.
    ProcessorDriver driver (rate, blockSize, 2, true);
    setParameter (driver.processor, "oversampling", (float) exponent);
    driver.processor.prepareToPlay (rate, blockSize);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    Rendered rendered;
    for (int b = 0; b < totalBlocks; ++b)
        renderBlock (driver.processor, true, (juce::int64) b * blockSize, rendered.output);
    rendered.latencyAfter = driver.processor.getLatencySamples();
    return rendered;
}

float largestStep (const std::vector<float>& audio, size_t from)
{
    float largest = 0.0f;
    for (size_t i = from + 1; i < audio.size(); ++i)
        largest = std::max (largest, std::abs (audio[i] - audio[i - 1]));
    return largest;
}

class OversamplingChange : public testing::TestWithParam<ChangeCase> {};
} // namespace

TEST_P (OversamplingChange, FadesOutRebuildsInSilenceAndFadesBackIn)
{
    const auto c = GetParam();
    const auto changed = renderChange (c);
    const auto steady = renderSteady (c.exponentAfter);

    EXPECT_EQ (changed.factorAfter, 1 << c.exponentAfter);
    EXPECT_EQ (changed.latencyAfter, steady.latencyAfter);

    // A one-block linear fade of the sine adds under 1 % to its own largest step.
    const float sineStep = 2.0f * amplitude * (float) std::sin (juce::MathConstants<double>::pi * frequency / rate);
    // The first 2048 samples are skipped, because the output starts from silence there.
    const size_t settled = (size_t) (blockSize * 8);
    EXPECT_LT (largestStep (changed.output, settled), sineStep * 1.02f);

    // 60 * 256 + 4800 = 20160, which leaves 10560 of the 30720 samples for the comparison.
    const auto from = (size_t) (changeBlock * blockSize + (int) (0.1 * rate));
    float difference = 0.0f;
    for (size_t i = from; i < changed.output.size(); ++i)
        difference = std::max (difference, std::abs (changed.output[i] - steady.output[i]));
    EXPECT_LT (difference, 1.0e-4f) << "100 ms after the change the output is the steady output at the new factor";
}

INSTANTIATE_TEST_SUITE_P (
    EveryPath, OversamplingChange,
    testing::Values (ChangeCase { "ParameterOffline2xTo8x", Path::parameter, true, true, 1, 3 },
                     ChangeCase { "ParameterOffline32xToOff", Path::parameter, true, true, 5, 0 },
                     ChangeCase { "ParameterRealTime2xTo8x", Path::parameter, false, false, 1, 3 },
                     ChangeCase { "ParameterRealTimeOffTo32x", Path::parameter, false, false, 0, 5 },
                     ChangeCase { "StateRestoreOffline2xToOff", Path::stateRestore, true, true, 1, 0 },
                     ChangeCase { "StateRestoreRealTime8xTo2x", Path::stateRestore, false, false, 3, 1 },
                     ChangeCase { "SwitchToOfflineWithMaximumOffline", Path::switchToOffline, false, true, 1, 5 },
                     ChangeCase { "SwitchBackToRealTime", Path::switchToRealTime, true, false, 5, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });
