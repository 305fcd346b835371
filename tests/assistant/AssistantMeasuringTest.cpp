/*
 * Tests the audio side of a measuring run, mostly by calling the assistant's process and
 * timerCallback by hand, so that the test decides their order. A run begins with startMeasure,
 * waits for signal, and enters stage 1 when a timer step follows the detection. From then on a
 * published window of band levels becomes a matrix row, up to six, and the engine's state is read
 * between the calls. The later tests use a simulated host, to measure mid and side loudness over
 * real time and to check that waiting stays real-time safe.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"
#include "support/SimulatedHost.h"

namespace
{
constexpr double sampleRate = 48000.0;

// Every channel the same constant level.
juce::AudioBuffer<float> levelBlock (int channels, int samples, float level)
{
    juce::AudioBuffer<float> block (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), level, samples);
    return block;
}

// Left and right sines of different level and frequency, so mid and side differ.
juce::AudioBuffer<float> stereoSines (int samples, int& phase)
{
    // The caller keeps the phase, so consecutive blocks continue both sines without a jump at the
    // seam.
    juce::AudioBuffer<float> block (2, samples);
    for (int i = 0; i < samples; ++i, ++phase)
    {
        const double t = phase / sampleRate;
        block.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)));
        block.setSample (1, i, (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)));
    }
    return block;
}

// A run started by hand: the audio step is called directly, the timer stepped by hand.
class AssistantAudioStep : public ::testing::Test
{
protected:
    void SetUp() override { assistant.startMeasure (1, 2, 3); }

    void process (const juce::AudioBuffer<float>& block)
    {
        assistant.process (juce::dsp::AudioBlock<const float> (block));
    }

    // Signal, then timer state 0: the run collects band rows from here on.
    void enterStageOne()
    {
        // The block at 0.5 moves the stage to -1 at once, and the timer call turns that into 1.
        // The order matters: a timer call before any signal leaves the run waiting. A failed
        // ASSERT leaves this helper, not the test that called it.
        process (levelBlock (2, 512, 0.5f));
        ASSERT_EQ (assistant.captureStage.load(), -1);
        assistant.timerCallback();
        ASSERT_EQ (assistant.captureStage.load(), 1);
    }

    // The analyser publishing a window of levels the assistant has not taken.
    void publishBandLevels (float base)
    {
        // Each value tells its row and band: base 0.6 gives 0.62 in band 2.
        for (size_t band = 0; band < 6; ++band)
            processor.balanceAnalyser.bandLevels[band] = base + 0.01f * (float) band;
        // False marks the levels as new; process sets it to true when it takes them as a row.
        processor.balanceAnalyser.measurementConsumed = false;
    }

    // Declared before the processor, so it is in place when the processor is built and is removed
    // after it.
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    AssistantOstrel& assistant = processor.assistant;
};
} // namespace

TEST_F (AssistantAudioStep, SignalIsAPeakAboveOneHundredth)
{
    struct Case { float level; bool detected; };
    // The limit itself does not count, in either sign; the next float above 0.01 does. The last
    // case shows that the size of a sample decides, not its sign.
    for (const auto& c : { Case { 0.0f, false }, Case { 0.01f, false }, Case { -0.01f, false },
                           Case { std::nextafter (0.01f, 1.0f), true }, Case { -0.5f, true } })
    {
        // Starting again clears the detection of the case before, so the -0.5 case has to earn its
        // own.
        assistant.startMeasure (1, 2, 3);
        process (levelBlock (2, 256, c.level));
        EXPECT_EQ (assistant.audioDetected.load(), c.detected) << c.level;
        EXPECT_EQ (assistant.captureStage.load(), c.detected ? -1 : 0) << c.level;
    }
}

TEST_F (AssistantAudioStep, SilenceWaitsWithoutPostingAndTheTimerShowsIt)
{
    EXPECT_EQ (assistant.getTimerInterval(), AssistantOstrel::waitingPollMs);
    // Levels stand ready during the silence, so a row count of 0 comes from the missing signal and
    // not from missing levels.
    publishBandLevels (0.2f);
    for (int i = 0; i < 50; ++i)
        process (levelBlock (2, 512, 0.0f));
    EXPECT_FALSE (assistant.audioDetected.load());
    EXPECT_EQ (assistant.matrixRowCount.load(), 0);

    assistant.timerCallback();
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::feedAudioText);
    EXPECT_FALSE (assistant.busy.load());
    EXPECT_EQ (assistant.state.load(), 0);
    EXPECT_EQ (assistant.getTimerInterval(), AssistantOstrel::waitingPollMs);

    // One block with signal and one timer step end the waiting: the status, the busy flag, the
    // state and the timer interval change together.
    process (levelBlock (2, 512, 0.3f));
    assistant.timerCallback();
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::settingInputLevelText);
    EXPECT_TRUE (assistant.busy.load());
    EXPECT_EQ (assistant.state.load(), 1);
    EXPECT_EQ (assistant.getTimerInterval(), 100);
    EXPECT_FLOAT_EQ (processor.readSlot (processor.balanceMeasurementSlot, -1.0f), 1.0f);
}

TEST_F (AssistantAudioStep, SixthRowAndTheOutputLoudnessAreTakenInOneBlock)
{
    enterStageOne();
    processor.outputLoudnessMeter.integratedLoudness = -13.5f;
    for (int row = 0; row < 6; ++row)
    {
        EXPECT_EQ (assistant.state.load(), 1);
        publishBandLevels (0.1f * (float) (row + 1));
        process (levelBlock (2, 512, 0.3f));
        EXPECT_EQ (assistant.matrixRowCount.load(), row + 1);
        EXPECT_TRUE (processor.balanceAnalyser.measurementConsumed);
        // The window stays at 1 second while rows are being collected and goes to 3 with the sixth
        // row.
        EXPECT_FLOAT_EQ (processor.balanceAnalyser.measurementWindowSeconds, row < 5 ? 1.0f : 3.0f);
    }
    // The same block that brings the sixth row also closes the capture and stores the output
    // meter's loudness; no timer step lies between.
    EXPECT_EQ (assistant.captureStage.load(), -1);
    EXPECT_EQ (assistant.state.load(), 2);
    EXPECT_FLOAT_EQ (assistant.measuredLoudness.load(), -13.5f);
    // Sixth row, band 2: base 0.1 x 6 plus 0.01 x 2.
    EXPECT_FLOAT_EQ (assistant.balanceMatrix (5, 2), 0.62f);

    publishBandLevels (0.9f);
    process (levelBlock (2, 512, 0.3f));
    EXPECT_EQ (assistant.matrixRowCount.load(), 6) << "no seventh row";
    // The window stays unconsumed, which shows that the step did not look at it, rather than took
    // it and dropped it.
    EXPECT_FALSE (processor.balanceAnalyser.measurementConsumed);
}

TEST_F (AssistantAudioStep, MonoCollectsRowsButFeedsNoMidOrSide)
{
    enterStageOne();
    publishBandLevels (0.3f);
    // One channel has no mid or side, yet its row still counts; the stereo block below adds its
    // 512 samples from zero.
    process (levelBlock (1, 512, 0.3f));
    EXPECT_EQ (assistant.matrixRowCount.load(), 1);
    EXPECT_EQ (assistant.midSideSampleCount.load(), 0);

    process (levelBlock (2, 512, 0.3f));
    EXPECT_EQ (assistant.midSideSampleCount.load(), 512);
}

TEST_F (AssistantAudioStep, ResetInStageOneStopsTheStepAndTheWorkingValues)
{
    enterStageOne();
    // A working value is left standing at 9, so the 0 read after the reset proves that the reset
    // withdrew it.
    assistant.setWorkingParameter ("threshold", 9.0f);
    assistant.resetForReopen();

    EXPECT_FLOAT_EQ (processor.readSlot (processor.slots.threshold, -1.0f), 0.0f);
    // Fresh levels and signal are offered once more: with the run stopped, neither may start a
    // row.
    publishBandLevels (0.3f);
    process (levelBlock (2, 512, 0.3f));
    EXPECT_EQ (assistant.matrixRowCount.load(), 0);
    EXPECT_FALSE (processor.balanceAnalyser.measurementConsumed);
    EXPECT_EQ (assistant.getStatusMessage(), AssistantOstrel::idleText);
    EXPECT_FALSE (assistant.isTimerRunning());
}

TEST_F (AssistantAudioStep, NewStartCollectsItsRowsFromTheFirst)
{
    enterStageOne();
    for (int row = 0; row < 3; ++row)
    {
        publishBandLevels (0.5f);
        process (levelBlock (2, 512, 0.3f));
    }
    ASSERT_EQ (assistant.matrixRowCount.load(), 3);

    // Started again in the middle of a run, with three rows of 0.5 already in the matrix.
    assistant.startMeasure (0, 0, 0);
    EXPECT_EQ (assistant.state.load(), 0);
    enterStageOne();
    EXPECT_EQ (assistant.matrixRowCount.load(), 0);
    publishBandLevels (0.7f);
    process (levelBlock (2, 512, 0.3f));
    EXPECT_EQ (assistant.matrixRowCount.load(), 1);
    // The new row replaces the old first row, which held 0.5, instead of being added as a fourth.
    EXPECT_FLOAT_EQ (assistant.balanceMatrix (0, 0), 0.7f);
}

TEST (AssistantIdleText, SaysWhatIsSent)
{
    EXPECT_STREQ (AssistantOstrel::idleText,
                  "We will send measurements, the OS version and a hashed device ID\n"
                  "to the server, which calculates the output. Your music is never sent.");
    VorlaneAudioProcessor processor;
    EXPECT_EQ (processor.assistant.getStatusMessage(), AssistantOstrel::idleText);
}

// A host block of 8192 samples reaches the mid and side meters whole, in pieces.
TEST (AssistantMidSide, LargeHostBlocksAreMeasured)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    constexpr int blockSize = 8192;
    ASSERT_TRUE (host.prepare (sampleRate, blockSize, 2));

    auto& assistant = processor.assistant;
    assistant.startMeasure (1, 1, 1);
    assistant.process (juce::dsp::AudioBlock<const float> (levelBlock (2, blockSize, 0.5f)));
    assistant.timerCallback();
    ASSERT_EQ (assistant.captureStage.load(), 1);

    int phase = 0;
    // 24 x 8192 = 196608 samples, 4.1 s of sound at 48 kHz, fed in about one second because of the
    // 40 ms pauses.
    for (int i = 0; i < 24; ++i)  // 4 s
    {
        assistant.process (juce::dsp::AudioBlock<const float> (stereoSines (blockSize, phase)));
        juce::Thread::sleep (40);
    }
    EXPECT_EQ (assistant.midSideSampleCount.load(), AssistantOstrel::midSideBufferLength);

    // The loudness may arrive after the last block, so it is polled for up to 5 s. A value still
    // at -300 when the time is up fails the range checks below.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while ((assistant.midMeter.integratedLoudness.load() <= -300.0f || assistant.sideMeter.integratedLoudness.load() <= -300.0f)
           && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    // Mid and side of two unrelated sines hold the same power: (0.5² + 0.2²) / 4 halved, about -13.6 LUFS
    // before the K-weighting's few tenths at 440 Hz and 1 kHz.
    const float mid = assistant.midMeter.integratedLoudness.load();
    const float side = assistant.sideMeter.integratedLoudness.load();
    EXPECT_GT (mid, -20.0f);
    EXPECT_LT (mid, -8.0f);
    EXPECT_NEAR (mid, side, 0.5f);
}

// Waiting for signal is the long part of a run: no block of it may allocate or lock.
TEST (AssistantWaiting, SilentBlocksThroughTheHostStayRealTimeSafe)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    SimulatedHost host (processor);
    ASSERT_TRUE (host.prepare (sampleRate, 256, 2));
    processor.assistant.startMeasure (0, 1, 2);

    int unsafe = 0;
    for (int i = 0; i < 200; ++i)
    {
        // 0.005 is not digital silence but lies below the 0.01 limit, so the run goes on waiting
        // through real sample values.
        auto block = levelBlock (2, 256, 0.005f);
        const auto hosted = host.renderBlock (block);
        ASSERT_TRUE (hosted.processed);
        if (! hosted.isRealTimeSafe())
            ++unsafe;
    }
    EXPECT_EQ (unsafe, 0);
    EXPECT_FALSE (processor.assistant.audioDetected.load());

    // The block that ends the waiting must itself be real-time safe, not just the silent ones
    // before it.
    auto loud = levelBlock (2, 256, 0.5f);
    EXPECT_TRUE (host.renderBlock (loud).isRealTimeSafe());
    EXPECT_TRUE (processor.assistant.audioDetected.load());
    EXPECT_EQ (processor.assistant.captureStage.load(), -1);
}
