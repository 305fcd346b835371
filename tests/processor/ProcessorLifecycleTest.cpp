/*
 * Builds processors and exercises them as a host would, from construction to destruction: starting
 * values, start-up suspension, bus and program queries, logging and the reset of the readouts. The
 * tests run on the message thread, so a timer callback happens only while they run the dispatch
 * loop themselves. Between such runs the start-up state holds still, and the suspension tests rely
 * on that to choose whether the resume timer or the preparation comes first. The logging test runs
 * another test of this program in a child process and reads back the log it leaves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "processor/PluginProcessor.h"
#include "services/TemporaryConfigHome.h"

namespace
{
// Collects the processor's own two meter threads and the assistant's two. The pointers are
// borrowed, so they are valid only while the processor lives.
std::vector<juce::Thread*> threadsOf (VorlaneAudioProcessor& processor)
{
    return { &processor.outputLoudnessMeter, &processor.inputLoudnessMeter,
             &processor.assistant.midMeter, &processor.assistant.sideMeter };
}
} // namespace

TEST (ProcessorLifecycle, FreshInstanceHasItsConstructionValues)
{
    VorlaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brisolt");
    EXPECT_EQ (processor.pluginVersion, "1.0.1");
    EXPECT_FALSE (processor.developerMode);
    EXPECT_EQ (processor.apvts.state.getType().toString(), "ostrelAPVTS");
    EXPECT_EQ (processor.currentSampleRate.load(), 48000.0);
    EXPECT_EQ (processor.processChannels.load(), 2);
    EXPECT_FALSE (processor.hasBeenPrepared.load());
    EXPECT_FALSE (processor.isShuttingDown.load());
    for (auto& peak : processor.levelMeterPeakDb)
        EXPECT_EQ (peak.load(), -300.0f);
    // The starting floors differ by readout: -100 for the true peak but -300 for the output
    // loudness values, so they cannot be checked against one shared constant.
    EXPECT_EQ (processor.truePeakMaxDb.load(), -100.0f);
    EXPECT_EQ (processor.outputShortTermLoudness.load(), -300.0f);
    EXPECT_EQ (processor.outputIntegratedLoudness.load(), -300.0f);
    EXPECT_EQ (processor.inputShortTermLoudness.load(), -70.0f);
    EXPECT_EQ (processor.abCurrentSlot.load(), 1);
    EXPECT_EQ (processor.editorScale, -1.0f);
    EXPECT_TRUE (processor.hostTransportRunning.load());
    EXPECT_EQ (processor.assistant.midLoudness.load(), -300.0f);
    // Comparing addresses shows that the assistant refers to this very instance and not to another
    // processor.
    EXPECT_EQ (&processor.assistant.owner, &processor);
}

// Checks the state on both sides of the first dispatch: suspended with the timer pending before
// it, resumed with the timer stopped after it.
TEST (ProcessorLifecycle, ConstructionStartsNoThreadAndSuspendsUntilTheResumeTimer)
{
    VorlaneAudioProcessor processor;
    for (auto* thread : threadsOf (processor))
        EXPECT_FALSE (thread->isThreadRunning()) << thread->getThreadName();
    EXPECT_EQ (processor.outputLoudnessMeter.getThreadName(), "Loudness Meter Thread");
    EXPECT_FALSE (processor.assistant.isWorkerRunning());

    // No message has been dispatched since construction, so the timer cannot have fired yet and
    // both conditions are certain here.
    EXPECT_TRUE (processor.isChainSuspended());
    EXPECT_TRUE (processor.isTimerRunning (VorlaneAudioProcessor::resumeTimerId));
    // Gives the timer 50 ms to fire. Its callback must lift the suspension and also stop the
    // timer, which makes it a one-shot.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (processor.isChainSuspended());
    EXPECT_FALSE (processor.isTimerRunning (VorlaneAudioProcessor::resumeTimerId));
}

// Hosts call processBlock whenever the framework's suspension flag is clear, and JUCE's LV2
// wrapper passes the raw input on while it is set: the chain's own suspension must be silent.
TEST (ProcessorLifecycle, BlocksBeforeThePreparationAndTheResumeTimerComeOutSilentNotAsTheInput)
{
    VorlaneAudioProcessor processor;
    // The rest of the test depends on this. Nothing below prepares the processor or runs the
    // dispatch loop, so the suspension holds for all eight blocks.
    ASSERT_TRUE (processor.isChainSuspended());
    // The framework's flag stays clear, so a host would really deliver these blocks and the
    // processor itself has to silence them.
    EXPECT_FALSE (processor.isSuspended());

    juce::MidiBuffer midi;
    for (int blockIndex = 0; blockIndex < 8; ++blockIndex)
    {
        // A new loud block each time, peaking near 1.4, so silence can only come from
        // processBlock. The phase runs on across blocks: block 1 starts at sample 256.
        juce::AudioBuffer<float> block (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, 1.4f * std::sin (0.13f * (float) (blockIndex * 256 + i)));
        processor.processBlock (block, midi);
        // This overload takes the largest absolute value over both channels, so an exact zero
        // means that every sample was cleared.
        EXPECT_EQ (block.getMagnitude (0, 256), 0.0f) << "block " << blockIndex;
    }
}

// A host may feed blocks back to back from the moment it has prepared, before the message
// thread runs any timer. The output is then the one of a processor whose resume timer came
// first: one fade-in on the first block, and the timer firing later adds no second one.
TEST (ProcessorLifecycle, ThePreparationEndsTheStartUpSuspensionAndTheResumeTimerAddsNoSecondFade)
{
    // 24 blocks of 256 are 6144 samples, 128 ms at 48 kHz.
    constexpr int blockSize = 256, blocks = 24;
    juce::MidiBuffer midi;
    // Processes a range of blocks in place, so one signal can be fed in two parts with something
    // happening in between. With firstBlock 12 it starts at sample 3072.
    const auto feed = [&midi] (VorlaneAudioProcessor& processor, juce::AudioBuffer<float>& audio, int firstBlock, int count)
    {
        for (int blockIndex = firstBlock; blockIndex < firstBlock + count; ++blockIndex)
        {
            // Refers to the memory of audio instead of copying it, which is how the output ends up
            // in the caller's buffer.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, blockIndex * blockSize, blockSize);
            processor.processBlock (block, midi);
        }
    };
    juce::AudioBuffer<float> input (2, blockSize * blocks);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.25f * std::sin (0.05f * (float) i));

    // The reference run: the resume timer has fired and stopped before the preparation, so it
    // cannot touch the blocks that follow.
    VorlaneAudioProcessor timerFirst;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_FALSE (timerFirst.isChainSuspended());
    timerFirst.prepareToPlay (48000.0, blockSize);
    auto expected = input;
    feed (timerFirst, expected, 0, blocks);

    // The opposite order. No dispatch loop runs between construction and the first twelve blocks,
    // so the preparation alone must have ended the suspension.
    VorlaneAudioProcessor preparedFirst;
    preparedFirst.prepareToPlay (48000.0, blockSize);
    EXPECT_FALSE (preparedFirst.isChainSuspended());
    auto output = input;
    feed (preparedFirst, output, 0, blocks / 2);
    // The timer must still be pending here, otherwise the second half would not show what a late
    // callback does to running audio.
    ASSERT_TRUE (preparedFirst.isTimerRunning (VorlaneAudioProcessor::resumeTimerId));
    // The timer fires between blocks 11 and 12. A second fade would make the samples from 3072 on
    // differ from the reference.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (preparedFirst.isTimerRunning (VorlaneAudioProcessor::resumeTimerId));
    feed (preparedFirst, output, blocks / 2, blocks / 2);

    // Looks at the last block, samples 5888 to 6143, so that two silent outputs cannot pass the
    // comparison below.
    EXPECT_GT (output.getMagnitude (0, output.getNumSamples() - blockSize, blockSize), 0.1f);
    // The assertion ends the test at the first difference, where an expectation could report
    // thousands of samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), expected.getSample (c, i), 1.0e-6f) << "channel " << c << ", sample " << i;
}

TEST (ProcessorLifecycle, InstancesInSequenceAndSideBySideConstructAndDestroyPromptly)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 5; ++i)
    {
        // Destroyed at the end of each pass without any dispatch, so the resume timer is still
        // pending when the destructor runs.
        VorlaneAudioProcessor processor;
        processor.prepareToPlay (44100.0, 256);
    }
    {
        auto first = std::make_unique<VorlaneAudioProcessor>();
        auto second = std::make_unique<VorlaneAudioProcessor>();
        EXPECT_NE (&first->apvts, &second->apvts);
        // With two instances alive, destroying one must leave the other's timer working: the
        // second still has to resume within the next 20 ms.
        first.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_FALSE (second->isChainSuspended());
    }
    // One generous limit for building and destroying all seven instances, meant to catch a
    // destructor that waits for a timeout.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}

// As the framework's LV2 client does it: deleted on the host's thread while the
// message thread runs the parameter state's timer. The destruction waits for the
// message thread between two messages, and it must not wait for good.
TEST (ProcessorLifecycle, DeletedOffTheMessageThreadWhileItDispatchesFinishes)
{
    // Repeated because the outcome depends on how the two threads happen to interleave.
    for (int round = 0; round < 3; ++round)
    {
        auto processor = std::make_unique<VorlaneAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        processor->apvts.getParameter ("threshold")->setValueNotifyingHost (0.7f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        // Atomic because the host thread writes it while this thread polls it. It is set only
        // after reset() has returned, so true means the destructor has finished.
        std::atomic<bool> deleted { false };
        std::thread host ([&] {
            processor.reset();
            deleted = true;
        });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Keeps dispatching while the other thread deletes, since the destructor waits for the
        // message thread. Joining straight away would block both threads on each other. After ten
        // seconds the loop gives up and the expectation fails.
        while (! deleted && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_TRUE (deleted.load()) << "round " << round;
        host.join();
    }
}

TEST (ProcessorLifecycle, ProcessorInstallsTheNullLogger)
{
    VorlaneAudioProcessor processor;
    auto* logger = juce::Logger::getCurrentLogger();
    ASSERT_NE (logger, nullptr);
    // The current logger is global to the process, so a further instance must keep the one already
    // installed instead of replacing it.
    VorlaneAudioProcessor another;
    EXPECT_EQ (juce::Logger::getCurrentLogger(), logger);
}

TEST (ProcessorLifecycle, HostQueries)
{
    VorlaneAudioProcessor processor;
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Only index 0 exists with a single program. The others, one of them negative, must be
    // accepted without changing the current program or storing a name.
    for (int index : { 0, 1, -1, 1000 })
    {
        EXPECT_EQ (processor.getProgramName (index), "");
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), "");
    }
    EXPECT_TRUE (processor.hasEditor());
}

TEST (ProcessorLifecycle, BusLayouts)
{
    VorlaneAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);

    using Set = juce::AudioChannelSet;
    // A layout is accepted only when input and output are the same and are mono or stereo. Equal
    // sets alone are not enough, as 5.1 and quadraphonic show.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // Only asks whether the layout would be supported and does not apply it, so no case
        // affects the next.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Run only in a child process, whose standard streams the test reads.
TEST (ProcessorLogging, DISABLED_TwoProcessorsInAFreshProcess)
{
    { VorlaneAudioProcessor first; }
    // The first processor is already destroyed when this one is built, so its lines must be added
    // to a log that an earlier instance has written.
    VorlaneAudioProcessor second;
}

TEST (ProcessorLogging, EveryProcessorWritesItsFolderLinesToTheLogFileAndNoneToTheStandardStreams)
{
    // Has to exist before the child starts and until the log is read, because the child's log is
    // looked up in this home's settings folder.
    const TemporaryConfigHome home;
    const auto run = runTestInChildProcess ("ProcessorLogging.DISABLED_TwoProcessorsInAFreshProcess");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.contains ("presets path: ")) << run.output;

    const auto log = home.settingsFolder().getChildFile ("Brisolt.log").loadFileAsString();
    // Counts the lines that contain the text, not the occurrences within a line.
    const auto count = [&] (const juce::String& text) {
        int n = 0;
        for (const auto& line : juce::StringArray::fromLines (log))
            n += line.contains (text) ? 1 : 0;
        return n;
    };
    // Two processors give two lines: the second must write its own and must not overwrite the
    // first's.
    EXPECT_EQ (count ("Factory presets path: "), 2) << log;
    EXPECT_EQ (count ("User presets path: "), 2) << log;
    EXPECT_TRUE (log.contains ("[Halcyra]" + juce::File::getSeparatorString() + "Presets")) << log;
}

TEST (ProcessorReadouts, ResetSetsTheReadoutsAndAsksEveryMeterToReset)
{
    VorlaneAudioProcessor processor;
    // These values differ from what the reset writes, so a readout that it skipped would show up
    // below.
    processor.truePeakMaxDb = -3.0f;
    processor.truePeakMaxLinear = 0.7f;
    processor.driveLevel = 4.0f;
    processor.levelMeterPeakDb[0] = -6.0f;
    processor.assistant.midLoudness = -14.0f;

    processor.resetReadouts();

    EXPECT_EQ (processor.outputShortTermLoudness.load(), -30.0f);
    EXPECT_EQ (processor.inputShortTermLoudness.load(), -300.0f);
    EXPECT_EQ (processor.outputIntegratedLoudness.load(), -300.0f);
    EXPECT_EQ (processor.truePeakMaxDb.load(), -100.0f);
    EXPECT_EQ (processor.truePeakMaxLinear.load(), 0.0f);
    EXPECT_EQ (processor.driveLevel.load(), 0.0f);
    EXPECT_EQ (processor.assistant.midLoudness.load(), -300.0f);
    EXPECT_EQ (processor.assistant.sideLoudness.load(), -300.0f);
    // The reset only raises a request on each meter. The processor was never prepared and its
    // meter threads are not running, so nothing can clear the flags before they are read.
    for (auto* meter : { &processor.outputLoudnessMeter, &processor.inputLoudnessMeter,
                         &processor.assistant.midMeter, &processor.assistant.sideMeter })
        EXPECT_TRUE (meter->resetRequested.load());
    EXPECT_EQ (processor.levelMeterPeakDb[0].load(), -6.0f) << "level peaks are left alone";
}
