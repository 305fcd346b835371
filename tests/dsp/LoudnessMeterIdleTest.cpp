/*
 * Checks that the loudness meter's thread rests while there is nothing to measure and still misses
 * nothing when sound returns. The fixture starts the meter, plays a tone and then silence, and
 * waits until the readings settle; a test then counts the thread's wake-ups or feeds more sound.
 * Blocks go in through copyToBuffer on the test thread and results come back later through values
 * the meter's thread updates, so tests poll them with eventually.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "LoudnessTestSignals.h"
#include "dsp/LoudnessMeter.h"
#include "support/ProcessThreads.h"

using namespace loudness_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// A pass or two to settle plus the idle wait's own time-out.
constexpr long idleSecondWakeUpBound = 4;

// Hands the signal over block by block in real time (or faster).
void feed (LoudnessMeter& meter, const juce::AudioBuffer<float>& signal, double speedFactor = 1.0)
{
    const juce::dsp::AudioBlock<const float> whole (signal);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    for (int start = 0; start < signal.getNumSamples(); start += block)
    {
        const int length = std::min (block, signal.getNumSamples() - start);
        meter.copyToBuffer (whole.getSubBlock ((size_t) start, (size_t) length));
        // Due times count from the start of the call, so oversleeping does not add up. A block of
        // 512 lasts 10.67 ms, or 1.33 ms at a speed of 8.
        const double dueMs = 1000.0 * (start + length) / rate / speedFactor;
        const double aheadMs = dueMs - (juce::Time::getMillisecondCounterHiRes() - started);
        if (aheadMs > 1.0)
            juce::Thread::sleep ((int) aheadMs);
    }
}


bool eventually (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

class LoudnessMeterIdle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meter.prepare (rate, 2, block);
        // A sanitizer starts a helper thread with the first thread made; not ours to count.
        std::thread ([] {}).join();
        // Taken right before startThread, so that the difference is the meter's thread alone.
        const auto before = threadsOfThisProcess();
        meter.startThread();
        meterThread = threadsStartedSince (before);
        ASSERT_EQ (meterThread.size(), 1);
        // The values settle after programme and the 3 s of silence that empty the short-term window.
        feed (meter, toneSequence (rate, { { 4.0, -20.0 }, { 3.5, silent } }), 8.0);
        ASSERT_TRUE (eventually ([this] { return meter.shortTermLoudness.load() == -300.0f; }));
        // Gives the thread a few more polls to fall into its idle wait before a test starts
        // counting.
        juce::Thread::sleep (4 * LoudnessMeter::pollIntervalMs);
    }

    long wakeUpsDuring (const std::function<void()>& idleSecond) const
    {
        const long before = wakeUpsOf (meterThread);
        idleSecond();
        return wakeUpsOf (meterThread) - before;
    }

    LoudnessMeter meter;
    juce::StringArray meterThread;
};
} // namespace

TEST_F (LoudnessMeterIdle, NoBlocksArrivingWakesTheThreadOnlyAFewTimesASecond)
{
    EXPECT_LE (wakeUpsDuring ([] { juce::Thread::sleep (1000); }), idleSecondWakeUpBound);
}

// One second of silence is 94 blocks in real time, so a bound of 4 means that arriving silent
// blocks do not wake the thread.
TEST_F (LoudnessMeterIdle, SilenceWhileNothingIsShownWakesTheThreadOnlyAFewTimesASecond)
{
    const auto silence = toneSequence (rate, { { 1.0, silent } });
    EXPECT_LE (wakeUpsDuring ([&] { feed (meter, silence); }), idleSecondWakeUpBound);
}

TEST_F (LoudnessMeterIdle, ProgrammeAfterIdlingIsMeasuredWholeWithTheSilenceBeforeIt)
{
    const auto integratedBefore = meter.integratedLoudness.load();
    ASSERT_NEAR (integratedBefore, -20.0, 0.5);
    feed (meter, toneSequence (rate, { { 1.0, silent } }));

    // Drops the fixture's -20 tone from the measurement, so the reference over this programme
    // alone applies. Four seconds at -26 also fill the 3 s short-term window.
    meter.resetRequested = true;
    auto programme = toneSequence (rate, { { 1.0, silent }, { 4.0, -26.0 } });
    feed (meter, programme, 8.0);
    EXPECT_TRUE (eventually ([&] { return std::abs (meter.integratedLoudness.load() - referenceLoudness (programme, rate).integrated) < 0.1
                                          && std::abs (meter.shortTermLoudness.load() + 26.0f) < 0.1f; }))
        << meter.integratedLoudness.load() << ", " << meter.shortTermLoudness.load();
}

TEST_F (LoudnessMeterIdle, TheFirstAudibleBlockWakesTheThreadWithoutWaitingOutTheIdleTime)
{
    juce::Thread::sleep (100);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // At 100 times real time the half second is handed over in about 5 ms, so the elapsed time is
    // nearly all the meter's response.
    feed (meter, toneSequence (rate, { { 0.5, -20.0 } }), 100.0);
    ASSERT_TRUE (eventually ([&] { return meter.shortTermLoudness.load() > -100.0f; }));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, (double) LoudnessMeter::idleWaitMs / 2);
}
