/*
 * Checks the bypass crossfade, the true-peak and sample-peak readouts and the match gain against
 * signals whose correct result can be worked out by hand. A driver feeds audio through the
 * processor in place, and the tests then read the processor's smoothers and meters directly.
 * Parameters are set between calls, so a change takes effect from the next processed audio. The
 * match-gain test needs the message loop to run between blocks and uses its own paced loop.
 */
#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include "processor/ProcessorDriver.h"

namespace
{
// Real-time blocks as a host sends them: the message loop runs between blocks so
// the processor's timers fire and its meter threads keep up; suspended, the host outputs silence.
void processPaced (ProcessorDriver& driver, juce::AudioBuffer<float>& audio)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += driver.blockSize)
    {
        // The last block may be short: 240000 samples in blocks of 512 make 468 full blocks and
        // one of 384.
        const int length = std::min (driver.blockSize, audio.getNumSamples() - start);
        // Refers to the caller's samples instead of copying them, so processing the block writes
        // straight into audio.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        if (driver.processor.isChainSuspended())
            block.clear();
        else
            driver.processor.processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}
} // namespace

TEST (BypassCrossfade, AfterTheFadeTheOutputIsTheInputDelayedByTheReportedLatency)
{
    // The warm-up fills the delayed dry path with signal, and the latency is read only after it.
    ProcessorDriver driver (48000.0, 512);
    auto warmUp = noise (2, 48000, 1, 0.5f);
    driver.process (warmUp);
    const int latency = driver.processor.getLatencySamples();

    driver.set ("globalBypassed", 1.0f);
    const auto input = noise (2, 48000, 2, 0.5f);
    // Processing overwrites its buffer, so the untouched input is kept for the comparison.
    auto audio = input;
    driver.process (audio);

    // State 2 is the finished bypass; the next test expects 0 once the processor is fully back in
    // use.
    EXPECT_EQ (driver.processor.bypassCrossfadeState, 2);
    // 720 samples of fade at 48 kHz, then the dry signal, sample for sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 720 + latency; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (audio.getSample (c, i), input.getSample (c, i - latency)) << "channel " << c << " sample " << i;
}

TEST (BypassCrossfade, AToggleDuringTheFadeReversesItWithoutAJump)
{
    ProcessorDriver driver (48000.0, 48);
    auto warmUp = driver.sine (48000, 200.0, 0.3f);
    driver.process (warmUp);

    auto& crossfade = driver.processor.bypassCrossfadeSmoother;
    driver.set ("globalBypassed", 1.0f);
    // 240 samples are a third of the 720-sample fade, so the share should stand near 0.33, inside
    // the limits of 0.2 and 0.5.
    auto audio = driver.sine (240, 200.0, 0.3f);
    driver.process (audio);
    const float shareAtToggle = crossfade.getCurrentValue();
    EXPECT_GT (shareAtToggle, 0.2f);
    EXPECT_LT (shareAtToggle, 0.5f);

    driver.set ("globalBypassed", 0.0f);
    // One block of 48 samples moves the fade by about 48 / 720 = 0.07. A drop of more than 0.1
    // would mean that it jumped instead of turning around.
    auto next = driver.sine (48, 200.0, 0.3f);
    driver.process (next);
    EXPECT_LT (crossfade.getCurrentValue(), shareAtToggle) << "the fade turned around from where it stood";
    EXPECT_GT (crossfade.getCurrentValue(), shareAtToggle - 0.1f);

    // 2400 samples are far more than a whole fade, so the way back must be complete and the share
    // exactly zero.
    auto rest = driver.sine (2400, 200.0, 0.3f);
    driver.process (rest);
    EXPECT_EQ (driver.processor.bypassCrossfadeState, 0);
    EXPECT_EQ (crossfade.getCurrentValue(), 0.0f);
}

TEST (TruePeakReadout, SynthesisedTrueLevelCasesReadWithinTheirTolerance)
{
    // Sines on the sample grid whose peaks fall between samples; bypassed, the
    // readout sees the input itself.
    struct Case { const char* name; double cyclesPerSample; double phaseDegrees; double amplitude; float expectedDbTP; };
    // An amplitude of 0.5 is -6.02 dB and 1.4125 is +3 dB. At a quarter of the sample rate and 45
    // degrees, each sample has a magnitude of 0.707 times the amplitude, so a plain sample peak
    // would read 3.01 dB too low and fail.
    const Case cases[] = {
        { "fs/4, 0 degrees, -6 dBTP", 0.25, 0.0, 0.5, -6.02f },
        { "fs/4, 45 degrees, -6 dBTP", 0.25, 45.0, 0.5, -6.02f },
        { "fs/6, 60 degrees, -6 dBTP", 1.0 / 6.0, 60.0, 0.5, -6.02f },
        { "fs/8, 67.5 degrees, -6 dBTP", 0.125, 67.5, 0.5, -6.02f },
        { "fs/4, 45 degrees, +3 dBTP", 0.25, 45.0, 1.4125, 3.0f },
        { "fs/4, 45 degrees, 0 dBTP", 0.25, 45.0, 1.0, 0.0f },
        { "fs/6, 60 degrees, 0 dBTP", 1.0 / 6.0, 60.0, 1.0, 0.0f },
        { "fs/8, 67.5 degrees, 0 dBTP", 0.125, 67.5, 1.0, 0.0f },
        { "997 Hz, 0 dBTP", 997.0 / 48000.0, 13.0, 1.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorDriver driver (48000.0, 512);
        driver.set ("globalBypassed", 1.0f);
        driver.processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> audio (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, (float) (c.amplitude * std::sin (juce::MathConstants<double>::twoPi * c.cyclesPerSample * i
                                                                         + juce::degreesToRadians (c.phaseDegrees))));
        // The readout is cleared after the onset, whose edge is no part of the tone's true level.
        juce::AudioBuffer<float> onset (audio.getArrayOfWritePointers(), 2, 0, 4800);
        // Onset and steady are views into the same buffer, so the tone runs on across the reset
        // without a break in phase.
        driver.process (onset);
        // The maximum is held in linear form and in dB; both are cleared so that neither carries
        // the onset's peak into the measurement.
        driver.processor.truePeakMaxLinear = 0.0f;
        driver.processor.truePeakMaxDb = -100.0f;
        juce::AudioBuffer<float> steady (audio.getArrayOfWritePointers(), 2, 4800, audio.getNumSamples() - 4800);
        driver.process (steady);
        const float reading = driver.processor.truePeakMaxDb.load();
        // The window is wider below than above: a 0 dBTP tone may read from -0.4 to +0.2.
        EXPECT_LE (reading, c.expectedDbTP + 0.2f);
        EXPECT_GE (reading, c.expectedDbTP - 0.4f);
    }
}

TEST (TruePeakReadout, SampleLevelsAndTrueLevelsDifferForAnInterSamplePeak)
{
    ProcessorDriver driver (48000.0, 512);
    driver.set ("globalBypassed", 1.0f);
    driver.processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 24000);
    // Every sample is plus or minus 0.7071, or -3.01 dB, while the sine between them reaches 1.0,
    // or 0 dB. The two readouts must therefore differ by about 3 dB.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, (float) std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4));
    driver.process (audio);
    EXPECT_NEAR (driver.processor.levelMeterPeakDb[2].load(), -3.01f, 0.05f);
    EXPECT_NEAR (driver.processor.truePeakMaxDb.load(), 0.0f, 0.2f);
}

TEST (MatchGain, TurnsALouderOutputDownAndNeverTurnsAQuieterOneUp)
{
    struct Case { float inputGainDb, outputDb; float expectedGainDb; };
    // In the first case the output is 6 dB louder and must be turned down by 6 dB. In the second
    // it is 3 dB quieter, and the gain must stay at 0 dB rather than rise to +3.
    const Case cases[] = { { 6.0f, 0.0f, -6.0f }, { 0.0f, -3.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputGainDb);
        ProcessorDriver driver (48000.0, 512, 2, false);
        driver.set ("matchGainButton", 1.0f);
        driver.set ("threshold", c.inputGainDb);
        driver.set ("output", c.outputDb);
        driver.set ("weightBypassed", 1.0f);
        driver.set ("balanceBypassed", 1.0f);
        driver.processor.prepareToPlay (48000.0, 512);
        // Five seconds of noise give the loudness measurement and the smoothed gain time to
        // settle.
        auto audio = noise (2, 48000 * 5, 3, 0.02f);
        processPaced (driver, audio);
        const float appliedDb = juce::Decibels::gainToDecibels (driver.processor.matchGainSmoother.getCurrentValue());
        EXPECT_NEAR (appliedDb, c.expectedGainDb, 0.5f);
        // The tolerance above would accept up to +0.5 dB, so this line rules out any boost.
        EXPECT_LE (appliedDb, 0.0f);
    }
}
