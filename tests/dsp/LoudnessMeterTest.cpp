/*
 * Feeds tones, silence and NaN to a LoudnessMeter and checks the short-term and integrated values
 * its thread publishes. The test thread hands audio over with copyToBuffer or copySilence, and the
 * meter's thread measures it some time later. So a check either polls until the values arrive or
 * sleeps for several passes before it reads them. Expected levels come from the tone's level, or
 * from a reference measurement of the same samples.
 */
#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "LoudnessTestSignals.h"
#include "dsp/LoudnessMeter.h"

using namespace loudness_test;

namespace
{
constexpr double tolerance = 0.1;
// Only a failing check waits this long; a passing one returns as soon as its condition holds.
constexpr int settleTimeoutMs = 3000;

// Hands the signal over block by block, at speedFactor times real time.
void feedAtSpeed (LoudnessMeter& meter, const juce::dsp::AudioBlock<const float>& whole, double sampleRate, int blockSize,
                  double speedFactor)
{
    // Due times count from this one start, so an inexact sleep does not add up over the blocks.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const int frames = (int) whole.getNumSamples();
    for (int start = 0; start < frames; start += blockSize)
    {
        const int length = std::min (blockSize, frames - start);
        meter.copyToBuffer (whole.getSubBlock ((size_t) start, (size_t) length));
        // At 48 kHz, blocks of 512 and speed 8, the first block is due after 1000 * 512 / 48000 /
        // 8 = 1.33 ms. The sleep is cut to whole milliseconds, here 1, and a feed that has fallen
        // behind does not sleep until it has caught up.
        const double dueMs = 1000.0 * (start + length) / sampleRate / speedFactor;
        const double aheadMs = dueMs - (juce::Time::getMillisecondCounterHiRes() - started);
        if (aheadMs > 1.0)
            juce::Thread::sleep ((int) aheadMs);
    }
}

// The thread drains the ring on every pass: a few passes see everything fed.
void letTheThreadCatchUp()
{
    // Needed where the expected value may already be showing, such as -300 before any sound:
    // polling would then succeed at once and prove nothing.
    juce::Thread::sleep (5 * LoudnessMeter::pollIntervalMs);
}

// The condition is tested again after every sleep before the deadline is looked at, so a value
// that arrives during the last sleep still counts.
bool eventually (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) settleTimeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

// A NaN fails the comparison, so it is never near anything.
bool near (float value, double expected) { return std::abs (value - expected) <= tolerance; }

// -23 dBFS in every channel: -23 LUFS in stereo, 3 dB less in mono.
double toneLoudness (int channels, double dbfs) { return dbfs + (channels == 1 ? -3.0103 : 0.0); }

// The layout is set before the thread starts. The thread ends with the meter member, so leaving
// the scope is what stops it.
struct RunningMeter
{
    RunningMeter (double sampleRate, int channels, int blockSize)
    {
        meter.prepare (sampleRate, channels, blockSize);
        meter.startThread();
    }
    LoudnessMeter meter;
};
} // namespace

TEST (LoudnessMeter, ConstructionLeavesTheThreadStoppedWithNoValues)
{
    LoudnessMeter meter;
    EXPECT_EQ (meter.getThreadName(), "Loudness Meter Thread");
    EXPECT_FALSE (meter.isThreadRunning());
    EXPECT_EQ (meter.shortTermLoudness.load(), -300.0f);
    EXPECT_EQ (meter.integratedLoudness.load(), -300.0f);
    EXPECT_FALSE (meter.resetRequested.load());
}

// Four seconds of tone: both values read the tone's level only if the
// thread measured at least the last three seconds and nearly all of them.
TEST (LoudnessMeter, MeasuresEveryBlockAtAnyRateAndBlockSize)
{
    struct Case
    {
        double sampleRate;
        int channels, blockSize;
        double speedFactor; // above 1: as an offline render delivers
    };
    // Pacing ranges from a block of 8192 at 192 kHz every 10.7 ms to a block of 512 at 48 kHz
    // about every 1.07 ms.
    const Case cases[] = {
        { 48000.0, 1, 512, 4.0 },   { 44100.0, 1, 64, 4.0 },    { 48000.0, 2, 512, 4.0 },
        { 88200.0, 2, 1024, 4.0 },  { 192000.0, 2, 8192, 4.0 }, { 192000.0, 1, 8192, 4.0 },
        { 48000.0, 2, 512, 10.0 },  { 96000.0, 2, 4096, 10.0 },
    };
    for (const auto& c : cases)
    {
        RunningMeter running (c.sampleRate, c.channels, c.blockSize);
        // Each pair is a length in seconds and a level in dBFS.
        auto tone = toneSequence (c.sampleRate, { { 4.0, -23.0 } }, c.channels);
        feedAtSpeed (running.meter, tone, c.sampleRate, c.blockSize, c.speedFactor);

        // A mono tone at -23 dBFS is expected at -26.01, since one channel carries half the power
        // of two.
        const double expected = toneLoudness (c.channels, -23.0);
        EXPECT_TRUE (eventually ([&] { return near (running.meter.shortTermLoudness, expected)
                                              && near (running.meter.integratedLoudness, expected); }))
            << c.sampleRate << " Hz, " << c.channels << " ch, blocks of " << c.blockSize << " at " << c.speedFactor
            << "x: S " << running.meter.shortTermLoudness.load() << ", I " << running.meter.integratedLoudness.load();
    }
}

TEST (LoudnessMeter, ResetKeepsThePublishedValuesUntilTheNextMeasurement)
{
    RunningMeter running (48000.0, 2, 512);
    auto loud = toneSequence (48000.0, { { 4.0, -20.0 } });
    feedAtSpeed (running.meter, loud, 48000.0, 512, 8.0);
    // All of the loud tone must be measured before the reset is asked for, or its rest would count
    // towards the new measurement.
    letTheThreadCatchUp();
    ASSERT_NEAR (running.meter.integratedLoudness.load(), -20.0, tolerance);

    running.meter.resetRequested = true;
    // The thread clears the flag when it has taken the request. Feeding the quiet tone sooner
    // could put some of it before the reset.
    ASSERT_TRUE (eventually ([&] { return ! running.meter.resetRequested; }));
    EXPECT_NEAR (running.meter.integratedLoudness.load(), -20.0, tolerance);
    EXPECT_NEAR (running.meter.shortTermLoudness.load(), -20.0, tolerance);

    // Without the reset the integrated value would be about -22.6.
    auto quiet = toneSequence (48000.0, { { 4.0, -30.0 } });
    // Equal lengths at -20 and -30 average to a power of (0.01 + 0.001) / 2 = 0.0055, which is
    // -22.6 dB and far outside the tolerance around -30.
    feedAtSpeed (running.meter, quiet, 48000.0, 512, 8.0);
    EXPECT_TRUE (eventually ([&] { return near (running.meter.integratedLoudness, -30.0)
                                          && near (running.meter.shortTermLoudness, -30.0); }))
        << running.meter.integratedLoudness.load();
}

TEST (LoudnessMeter, SilenceGivesNoValueAndProgrammeThenSilenceKeepsTheIntegratedValue)
{
    RunningMeter running (48000.0, 2, 512);
    // The closing silence lasts longer than the three seconds of the short-term window, so no tone
    // is left in it at the end.
    auto signal = toneSequence (48000.0, { { 1.0, silent }, { 4.0, -18.0 }, { 3.5, silent } });
    const juce::dsp::AudioBlock<const float> whole (signal);
    const auto oneSecond = (size_t) 48000;

    feedAtSpeed (running.meter, whole.getSubBlock (0, oneSecond), 48000.0, 512, 8.0);
    letTheThreadCatchUp();
    EXPECT_EQ (running.meter.shortTermLoudness.load(), -300.0f);
    EXPECT_EQ (running.meter.integratedLoudness.load(), -300.0f);

    // Takes everything from the first second on: 7.5 seconds of tone and silence, fed in a little
    // under one.
    feedAtSpeed (running.meter, whole.getSubBlock (oneSecond), 48000.0, 512, 8.0);
    letTheThreadCatchUp();
    EXPECT_EQ (running.meter.shortTermLoudness.load(), -300.0f);
    // The reference measures the whole signal, since gating blocks that straddle the tone's edges
    // hold part silence and can pull the value away from -18.
    EXPECT_NEAR (running.meter.integratedLoudness.load(), referenceLoudness (signal, 48000.0).integrated, tolerance);
}

TEST (LoudnessMeter, NaNSamplesCountAsSilence)
{
    RunningMeter running (48000.0, 2, 512);
    auto tone = toneSequence (48000.0, { { 4.0, -20.0 } });
    // Only every second sample of channel 1 is NaN. Channel 0 keeps its tone, so a level must
    // still come out.
    for (int i = 0; i < tone.getNumSamples(); i += 2)
        tone.setSample (1, i, std::numeric_limits<float>::quiet_NaN());
    feedAtSpeed (running.meter, tone, 48000.0, 512, 8.0);
    EXPECT_TRUE (eventually ([&] { return running.meter.shortTermLoudness > -100.0f; }));
    EXPECT_TRUE (std::isfinite (running.meter.shortTermLoudness.load()));
    EXPECT_TRUE (std::isfinite (running.meter.integratedLoudness.load()));
}

TEST (LoudnessMeter, PreparingAgainRestartsTheMeasurementWithTheNewLayout)
{
    RunningMeter running (44100.0, 2, 256);
    auto stereo = toneSequence (44100.0, { { 4.0, -16.0 } });
    feedAtSpeed (running.meter, stereo, 44100.0, 256, 8.0);
    // The stereo value has to be showing first, so that the mono value can only come from a
    // measurement begun after the new preparation.
    ASSERT_TRUE (eventually ([&] { return near (running.meter.integratedLoudness, -16.0); }));

    running.meter.prepare (96000.0, 1, 1024);
    auto mono = toneSequence (96000.0, { { 4.0, -20.0 } }, 1);
    feedAtSpeed (running.meter, mono, 96000.0, 1024, 8.0);
    const double expected = toneLoudness (1, -20.0);
    EXPECT_TRUE (eventually ([&] { return near (running.meter.integratedLoudness, expected)
                                          && near (running.meter.shortTermLoudness, expected); }))
        << running.meter.integratedLoudness.load();
}

// The assistant prepares its meters on the message thread while the audio
// thread may be feeding them.
TEST (LoudnessMeter, PreparingWhileTheAudioThreadFeedsIsSafe)
{
    // Declared before the audio thread, which uses the meter by reference; the join below must
    // come before this goes out of scope.
    RunningMeter running (48000.0, 1, 512);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        // One block of 512 frames is made once and sent again and again. It fits both of the block
        // sizes prepared below.
        auto block = toneSequence (48000.0, { { 512.0 / 48000.0, -20.0 } }, 1);
        juce::dsp::AudioBlock<float> view (block);
        while (! stop)
        {
            running.meter.copyToBuffer (view);
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });
    for (int i = 0; i < 50; ++i)
    {
        // Rate and block size change with periods of 2 and 3, so the four combinations come round
        // every six passes: pass 0 is 48 kHz with 512, pass 1 is 96 kHz with 1024.
        running.meter.prepare (i % 2 == 0 ? 48000.0 : 96000.0, 1, i % 3 == 0 ? 512 : 1024);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (running.meter.isThreadRunning());
}

TEST (LoudnessMeter, DestructionStopsARunningThreadPromptly)
{
    // Taken before construction, so the limit covers starting the thread as well as stopping it.
    // The inner scope ends the meter before the time is read.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        RunningMeter running (48000.0, 2, 512);
        ASSERT_TRUE (running.meter.isThreadRunning());
    }
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, (double) LoudnessMeter::destructionWaitMs);
}

// Silence handed over without its samples is measured as its samples are: after a reset, the
// values once the thread has taken everything are those of the same audio measured chunk by chunk.
TEST (LoudnessMeter, SilenceHandedOverWithoutItsSamplesGivesItsSamplesValues)
{
    constexpr int block = 512, chunk = 2048;
    // Whole chunks: sound, then after the reset silence and sound ending inside a bin, so that
    // the values depend on where the bins fall.
    auto before = toneSequence (48000.0, { { 12.0 * chunk / 48000.0, -20.0 } });
    // All three parts are whole chunks, since the reference loop drops an incomplete one. This one
    // is 30720 samples, handed over as 60 blocks of 512.
    juce::AudioBuffer<float> silence (2, 15 * chunk);
    silence.clear();
    auto after = toneSequence (48000.0, { { 28.0 * chunk / 48000.0, -18.0 } });
    Ebu128LoudnessMeter reference;
    // Brings a reference reading below -100 to the -300 the meter shows for no value, because the
    // values are compared exactly.
    const auto published = [] (float loudness) { return loudness < -100.0f ? -300.0f : loudness; };
    // Each call starts from an empty reference, but its parts run on as one signal with no reset
    // between them. The small buffers point into the part's memory.
    const auto measure = [&] (std::initializer_list<juce::AudioBuffer<float>*> parts)
    {
        reference.reset();
        reference.prepareToPlay (48000.0, 2, block, 20);
        for (auto* part : parts)
            for (int start = 0; start + chunk <= part->getNumSamples(); start += chunk)
                reference.processBlock (juce::AudioBuffer<float> (part->getArrayOfWritePointers(), 2, start, chunk));
        return std::make_pair (published (reference.getShortTermLoudness()), published (reference.getIntegratedLoudness()));
    };
    const auto first = measure ({ &before });
    const auto last = measure ({ &silence, &after });
    // If the final value were -300, the last check would already hold during the silence and would
    // not show that the sound was measured.
    ASSERT_GT (last.first, -100.0f);

    RunningMeter running (48000.0, 2, block);
    auto& meter = running.meter;
    const auto shows = [&meter] (std::pair<float, float> values)
    { return eventually ([&] { return meter.shortTermLoudness.load() == values.first && meter.integratedLoudness.load() == values.second; }); };
    // Hands over without pacing. For silence only the length goes to the meter, not the samples.
    const auto hand = [&meter] (juce::AudioBuffer<float>& part, bool asSilence)
    {
        for (int start = 0; start < part.getNumSamples(); start += block)
            if (asSilence)
                meter.copySilence (block);
            else
                meter.copyToBuffer (juce::dsp::AudioBlock<const float> (part).getSubBlock ((size_t) start, (size_t) block));
    };
    hand (before, false);
    // The meter must have taken all of the first sound before the reset, so that none of it falls
    // into the measurement that follows.
    ASSERT_TRUE (shows (first));
    meter.resetRequested = true;
    hand (silence, true);
    // The thread has taken silence after the reset, before the sound is on its way.
    ASSERT_TRUE (shows ({ -300.0f, -300.0f }));
    hand (after, false);
    EXPECT_TRUE (shows (last));
}
