/*
 * Runs the whole audio processor through ProcessorDriver and checks what a host would observe:
 * delay, gain ramps, stereo width, muting, oversampling changes and the bounds of the output. The
 * latency tests compare three sources: the latency the processor reports, the delay found by
 * measuring, and a formula rebuilt here from look-ahead times. Tests set parameters first and then
 * push audio through, because the new settings show up in state and output once a block has been
 * processed. Real-time oversampling tests also have to run the JUCE message loop, since that
 * rebuild happens on timers and not inside the audio call.
 */
#include <gtest/gtest.h>

#include "dsp/TruePeakDetector.h"
#include "processor/OversamplerFactory.h"
#include "processor/ProcessorDriver.h"

namespace
{
struct LatencyCase
{
    double rate;
    // Power of two, not the factor itself: 3 means x8. The same number is passed to the
    // "oversampling" parameter.
    int exponent;
    bool truePeak;
};

// Crosses 3 rates, 6 exponents and 2 true-peak settings into 36 cases, so x1 up to x32 is covered
// at each rate.
std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int exponent = 0; exponent <= 5; ++exponent)
            for (bool truePeak : { false, true })
                cases.push_back ({ rate, exponent, truePeak });
    return cases;
}

// Returns host samples, although the limiter delays are first counted at the oversampled rate. At
// 48000 Hz and exponent 1 the limiter runs at 96000 Hz: look-ahead 16, pad 28 - 16 = 12, first
// stage 33. The pad stays 12 after rounding, and (16 + 12 + 33 + 1) / 2 gives 31 host samples, to
// which the oversampler's own latency is added. The 0.17 ms holds for the mode that the first
// block applies by default, so a case that sets another mode can't use this formula.
int expectedLimiterLatency (double hostRate, int exponent, bool truePeak)
{
    // Vivid: 0.17 ms look-ahead plus the pad up to 0.3 ms, and the first stage's 0.35 ms.
    const int factor = 1 << exponent;
    const double limiterRate = hostRate * factor;
    // Each time is truncated to whole samples on its own; adding the milliseconds first and
    // truncating once could give a different total.
    const int lookAhead = (int) (0.17 / 1000.0 * limiterRate);
    const int pad = std::max (0, (int) (limiterRate * 0.00030000001192092896) - lookAhead);
    const int firstStage = (int) (0.35 / 1000.0 * limiterRate);
    auto oversampler = makeHalfBandOversampler (2, exponent, false, true);
    oversampler->initProcessing (512);
    // The pad rounds the limiter's whole delay up to whole host samples.
    const int ratio = factor < 2 ? 1 : factor;
    const int roundedPad = ratio * juce::roundToInt ((double) pad / ratio);
    // Adding ratio - 1 makes the integer division round up, so a partly used host sample counts as
    // a whole one. At x1 it adds nothing.
    const int limiterDelay = (lookAhead + roundedPad + firstStage + ratio - 1) / ratio;
    int latency = (int) oversampler->getLatencyInSamples() + limiterDelay;
    // The true-peak part is counted at the host rate, so it is added after the division by ratio:
    // 44 samples for the first term at 44100 Hz, whatever the factor.
    if (truePeak)
        latency += (int) (hostRate / 1000.0) + TruePeakDetector::latencySamples;
    return latency;
}
} // namespace

// The body is empty because the fixture only carries the parameter. The plain TESTs that share
// this suite name derive from testing::Test and have no GetParam; gtest registers the
// parameterised cases under the instantiation's prefix, which keeps the two kinds apart.
class ChainLatency : public testing::TestWithParam<LatencyCase> {};

TEST_P (ChainLatency, ReportedLatencyIsTheMeasuredDelayAndFollowsTheFormula)
{
    const auto c = GetParam();
    ProcessorDriver driver (c.rate, 512);
    driver.set ("oversampling", (float) c.exponent);
    driver.set ("truePeakAware", c.truePeak ? 1.0f : 0.0f);
    driver.set ("weightBypassed", 1.0f);
    driver.set ("balanceBypassed", 1.0f);

    // Measured before the latency is read, so the reported value is the one in force after audio
    // has run with these settings.
    const int measured = driver.measuredDelay();
    EXPECT_EQ (driver.processor.getLatencySamples(), measured);
    EXPECT_EQ (driver.processor.getLatencySamples(), expectedLimiterLatency (c.rate, c.exponent, c.truePeak));
}

INSTANTIATE_TEST_SUITE_P (RatesFactorsAndTruePeak, ChainLatency, testing::ValuesIn (latencyCases()),
                          [] (const auto& info) {
                              // gtest accepts only letters, digits and underscores here, and names
                              // must be unique. The cast to int keeps a decimal point out, giving
                              // for example 44100Hz_x8_truePeak.
                              return std::to_string ((int) info.param.rate) + "Hz_x" + std::to_string (1 << info.param.exponent)
                                   + (info.param.truePeak ? "_truePeak" : "");
                          });

// The delay lines keep only the history their owners reach: a delay cut short
// would bring the processed or the bypassed audio out before the reported latency.
// The bypassed path is the longest, with every stage's latency in it.
TEST (ChainLatency, EveryModeDelaysByTheReportedLatencyAtLowAndHighRates)
{
    struct Case { double rate; int exponent; };
    for (const auto& c : { Case { 44100.0, 0 }, Case { 44100.0, 5 }, Case { 192000.0, 0 }, Case { 192000.0, 4 } })
        for (int mode = 0; mode < 6; ++mode)
            for (const bool bypassed : { false, true })
            {
                SCOPED_TRACE (testing::Message() << c.rate << " Hz, x" << (1 << c.exponent) << ", mode " << mode << (bypassed ? ", bypassed" : ""));
                ProcessorDriver driver (c.rate, 512);
                driver.set ("modeChoice", (float) mode);
                driver.set ("oversampling", (float) c.exponent);
                driver.set ("truePeakAware", 1.0f);
                // The processed impulse's peak is its delay only through the limiters alone.
                driver.set ("weightBypassed", bypassed ? 0.0f : 1.0f);
                driver.set ("balanceBypassed", bypassed ? 0.0f : 1.0f);
                // Global bypass is paired with both stages switched on, which gives the bypassed
                // path their latency to match as well.
                driver.set ("globalBypassed", bypassed ? 1.0f : 0.0f);
                // A tenth of a second, 4410 samples at 44100 Hz, runs with the new settings before
                // the impulse is sent.
                auto fade = driver.silence ((int) c.rate / 10);
                driver.process (fade);
                EXPECT_EQ (driver.processor.getLatencySamples(), driver.measuredDelay());
            }
}

TEST (ChainGains, InputAndOutputRampsTakeTwentyMillisecondsOfTheirRate)
{
    // The expected length is in host samples: 20 ms at 48000 Hz is 960 at any factor. A ramp sized
    // for the host rate but advanced at x8 would end after 120.
    struct Case { int exponent; const char* parameter; float value; int expectedHostSamples; };
    const Case cases[] = {
        { 0, "output", -6.0f, 960 },
        { 3, "output", -6.0f, 960 },
        { 0, "threshold", 6.0f, 960 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " at x" + juce::String (1 << c.exponent));
        ProcessorDriver driver (48000.0, 480);
        driver.set ("oversampling", (float) c.exponent);
        driver.set ("weightBypassed", 1.0f);
        driver.set ("balanceBypassed", 1.0f);
        auto settle = driver.silence (4800);
        // A constant input makes each output sample a direct reading of the gain. At 0.01 the
        // level stays far below full scale even after the 6 dB rise, so the limiters have no peak
        // to hold down.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (settle.getWritePointer (ch), 0.01f, settle.getNumSamples());
        driver.process (settle);
        const float before = settle.getSample (0, settle.getNumSamples() - 1);

        driver.set (c.parameter, c.value);
        auto audio = driver.silence (9600);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.01f, audio.getNumSamples());
        driver.process (audio);
        // The buffer lasts 200 ms, ten times the ramp, so its last sample is the settled level.
        const float after = audio.getSample (0, audio.getNumSamples() - 1);
        // Raising the threshold by 6 dB is expected to raise a quiet signal by the same 6 dB, a
        // ratio of about 1.995.
        EXPECT_NEAR (after / before, juce::Decibels::decibelsToGain (c.value), 1.0e-3f);

        // Count the samples between leaving the old level and reaching the new one.
        int first = -1, last = -1;
        // first is set once, at the first departure from the old level, while last keeps moving
        // until the new level is reached. Latency shifts both ends equally and drops out of the
        // difference. A straight ramp from 0.01 to 0.005 over 960 samples moves about 5e-6 per
        // sample, so the 1e-6 tolerance still resolves single steps.
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = audio.getSample (0, i);
            if (first < 0 && std::abs (v - before) > 1.0e-6f)
                first = i;
            if (std::abs (v - after) > 1.0e-6f)
                last = i;
        }
        EXPECT_NEAR (last - first + 1, c.expectedHostSamples, 2);
    }
}

TEST (ChainWidth, SideGainFollowsWidthAndBypass)
{
    struct Case { float width; bool bypassed; float expectedSideGainDb; };
    // The side gain is linear in decibels: width 5 gives half of the 4.392 dB at width 10. The
    // last case keeps width 10 and expects no change while the stage is bypassed.
    const Case cases[] = { { 0.0f, false, 0.0f }, { 10.0f, false, 4.392f }, { 5.0f, false, 2.196f }, { 10.0f, true, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        ProcessorDriver driver (48000.0, 512);
        driver.set ("oversampling", 0.0f);
        driver.set ("weightBypassed", 1.0f);
        driver.set ("balanceBypassed", 1.0f);
        driver.set ("width", c.width);
        driver.set ("widthBypassed", c.bypassed ? 1.0f : 0.0f);
        auto audio = driver.sine (48000, 1000.0, 0.1f);
        // The channels must differ, because identical ones have no side signal and the level ratio
        // below would divide by zero.
        audio.applyGain (1, 0, audio.getNumSamples(), 0.2f);
        // Processing overwrites the buffer in place, so the reference is copied first.
        const auto input = audio;
        driver.process (audio);

        auto sideLevel = [] (const juce::AudioBuffer<float>& b) {
            double sum = 0.0;
            // Only the second half is summed, which leaves out the delayed start and any settling.
            // It holds 500 whole periods of 1 kHz, so the chain's delay doesn't alter the sum.
            for (int i = 24000; i < 48000; ++i)
                sum += std::pow (0.5 * (b.getSample (0, i) - b.getSample (1, i)), 2.0);
            // No division by the sample count is needed: both levels cover the same range, and
            // only their ratio is used.
            return std::sqrt (sum);
        };
        EXPECT_NEAR (juce::Decibels::gainToDecibels (sideLevel (audio) / sideLevel (input)), c.expectedSideGainDb, 0.02);
    }
}

TEST (ChainHousekeeping, MonoBlockAfterStereoPreparationIsSilentAndFeedsNoMeter)
{
    ProcessorDriver driver (48000.0, 256);
    juce::AudioBuffer<float> mono (1, 256);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 256);
    juce::MidiBuffer midi;
    driver.processor.processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 0, 256), 0.0f);
    // The meter still reads -300 dB although the block held 0.5, about -6 dB, so the rejected
    // block never reached it.
    EXPECT_EQ (driver.processor.levelMeterPeakDb[0].load(), -300.0f);
}

TEST (ChainHousekeeping, UnpreparedProcessorOutputsSilence)
{
    // Built directly, without a driver, and prepareToPlay is not called.
    VorlaneAudioProcessor processor;
    juce::AudioBuffer<float> audio (2, 128);
    juce::FloatVectorOperations::fill (audio.getWritePointer (0), 0.5f, 128);
    juce::MidiBuffer midi;
    processor.processBlock (audio, midi);
    // The magnitude spans both channels, including the second, which the test never filled, so the
    // processor has to clear the whole buffer.
    EXPECT_EQ (audio.getMagnitude (0, 128), 0.0f);
}

TEST (ChainHousekeeping, FadesAndMuteActOnTheInput)
{
    // Bypassed, the output is the chain's input delayed by the latency, fades included.
    ProcessorDriver driver (48000.0, 100);
    auto& p = driver.processor;
    driver.set ("globalBypassed", 1.0f);
    p.prepareToPlay (48000.0, 100);
    auto warmUp = driver.silence (1000);
    driver.process (warmUp);
    const int latency = p.getLatencySamples();

    juce::MidiBuffer midi;
    p.fadeOutRequested = true;
    // A block of zero samples must still act on the request: the flag is consumed and the mute
    // takes hold, though there is no audio to fade.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    EXPECT_FALSE (p.fadeOutRequested.load());
    EXPECT_TRUE (p.inputMuted.load()) << "an empty block still mutes";

    auto muted = driver.silence (300);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (muted.getWritePointer (c), 0.2f, muted.getNumSamples());
    driver.process (muted);
    EXPECT_EQ (muted.getMagnitude (0, 0, 300), 0.0f) << "muted input is silenced";

    p.fadeInRequested = true;
    // Room for the 100-sample fade, the delay before it appears at the output, and 200 samples at
    // full level, which keeps the reads up to latency + 150 in range.
    auto audio = driver.silence (100 + latency + 200);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.2f, audio.getNumSamples());
    driver.process (audio);
    EXPECT_FALSE (p.inputMuted.load());
    // The fade starts from exactly zero and is linear over 100 samples: at i = 50 the output is
    // 0.1. Reading from latency onwards lines the output up with the input.
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR (audio.getSample (0, latency + i), 0.2f * (float) i / 100.0f, 1.0e-6f) << i;
    EXPECT_FLOAT_EQ (audio.getSample (0, latency + 150), 0.2f);
}

TEST (ChainHousekeeping, HostBlocksLongerThanPreparedAreProcessedInPieces)
{
    ProcessorDriver longBlocks (48000.0, 64);
    ProcessorDriver exactBlocks (48000.0, 64);
    auto a = longBlocks.sine (4096, 440.0, 0.5f);
    auto b = a;
    juce::MidiBuffer midi;
    // One call with 4096 samples, 64 times the prepared length.
    longBlocks.processor.processBlock (a, midi);
    exactBlocks.process (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << i;
}

TEST (ChainOversampling, OfflineChangeTakesEffectInTheSameBlock)
{
    // The last argument is true here and false in the real-time tests below.
    ProcessorDriver driver (48000.0, 512, 2, true);
    driver.set ("oversampling", 1.0f);
    auto block = driver.silence (512);
    driver.process (block);
    const int latencyAt2x = driver.processor.getLatencySamples();

    driver.set ("oversampling", 4.0f);
    block = driver.silence (512);
    driver.process (block);
    // Exponent 4 gives x16. It is checked straight after the block, without running the message
    // loop, so the rebuild must have happened inside processBlock.
    EXPECT_EQ (driver.processor.oversampler->getOversamplingFactor(), 16u);
    EXPECT_NE (driver.processor.getLatencySamples(), latencyAt2x);
    EXPECT_FALSE (driver.processor.oversamplingChangePending.load());
}

TEST (ChainOversampling, MaximumOversamplingOfflineFollowsTheHostSwitch)
{
    ProcessorDriver driver (48000.0, 512, 2, false);
    driver.processor.maxOversamplingOffline = true;
    driver.set ("oversampling", 1.0f);
    auto block = driver.silence (512);
    driver.process (block);
    // Lets queued messages and timers finish the change to x2, so the check after the switch
    // starts from a settled factor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The switch itself rebuilds nothing: the next block changes the factor, with its fades.
    driver.processor.setNonRealtime (true);
    EXPECT_EQ (driver.processor.oversampler->getOversamplingFactor(), 2u);
    driver.process (block);
    // The offline maximum, x32, overrides the parameter, which still asks for x2.
    EXPECT_EQ (driver.processor.oversampler->getOversamplingFactor(), 32u);
    EXPECT_EQ (driver.processor.getLatencySamples(), driver.processor.getProcessingLatencyInSamples());

    driver.processor.setNonRealtime (false);
    driver.process (block);
    // Back in real time the rebuild needs the message loop, so the factor is read only after it
    // has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (driver.processor.oversampler->getOversamplingFactor(), 2u);
    EXPECT_EQ (driver.processor.getLatencySamples(), driver.processor.getProcessingLatencyInSamples());
}

TEST (ChainOversampling, RealTimeChangeIsRebuiltOnTheTimersWithoutAClick)
{
    ProcessorDriver driver (48000.0, 256, 2, false);
    auto& p = driver.processor;
    driver.set ("oversampling", 1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const double frequency = 220.0;
    const float amplitude = 0.5f;
    // Steepest change between neighbouring samples of the input sine: 0.5 * 2 * pi * 220 / 48000,
    // about 0.0144.
    const float largestSineStep = amplitude * (float) (juce::MathConstants<double>::twoPi * frequency / 48000.0);
    float largestStep = 0.0f, previous = 0.0f;
    bool changeRequested = false;
    int blocksAfterChange = 0;
    juce::MidiBuffer midi;
    // Runs on across blocks, including suspended ones, so the input has no phase jump that could
    // be taken for a click.
    long sampleIndex = 0;

    // 100 blocks run before the change and 100 from it onwards, so the loop ends after 200; the
    // 400 is only an upper bound.
    for (int blockIndex = 0; blockIndex < 400 && blocksAfterChange < 100; ++blockIndex)
    {
        if (blockIndex == 100)
        {
            driver.set ("oversampling", 3.0f);
            changeRequested = true;
        }
        juce::AudioBuffer<float> block (2, 256);
        for (int i = 0; i < 256; ++i, ++sampleIndex)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * sampleIndex / 48000.0));
        // While the chain is suspended the test plays silence in its place. The step into and out
        // of that silence is measured too, so the audio must already have faded out before
        // suspension and must fade in after it.
        if (p.isChainSuspended())
            block.clear();
        else
            p.processBlock (block, midi);
        for (int i = 0; i < 256; ++i)
        {
            largestStep = std::max (largestStep, std::abs (block.getSample (0, i) - previous));
            // Kept from one block to the next, so jumps at block boundaries are caught as well.
            previous = block.getSample (0, i);
        }
        if (changeRequested)
            ++blocksAfterChange;
        // Gives the timers that do the rebuild a chance to run between blocks, about 200 ms in
        // total after the change.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    EXPECT_EQ (p.oversampler->getOversamplingFactor(), 8u);
    EXPECT_EQ (p.getLatencySamples(), p.getProcessingLatencyInSamples());
    EXPECT_FALSE (p.isChainSuspended());
    // The limit is about 0.0216, which leaves some room for the fades' own slope, while a cut from
    // the sine's peak to silence would be a step near 0.5.
    EXPECT_LT (largestStep, largestSineStep * 1.5f);
}

TEST (ChainSafety, OutputStaysFiniteAndWithinFullScaleForHostileInput)
{
    enum class Signal { nan, infinity, denormal, hotNoise, dc };
    for (auto signal : { Signal::nan, Signal::infinity, Signal::denormal, Signal::hotNoise, Signal::dc })
        for (bool truePeak : { false, true })
        {
            SCOPED_TRACE ((int) signal);
            ProcessorDriver driver (44100.0, 512);
            driver.set ("truePeakAware", truePeak ? 1.0f : 0.0f);
            // Drives the already hot input a further 18 dB into the limiters, a gain of about 7.9.
            driver.set ("threshold", 18.0f);
            // The fixed seed gives the same noise in each run, so a failing sample index can be
            // reproduced.
            juce::Random random (3);
            auto audio = driver.silence (44100);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    // Noise between -4 and 4, up to 12 dB over full scale. The NaN and infinity
                    // cases keep it between their bad samples, so recovery is tested under load.
                    float v = 4.0f * (random.nextFloat() * 2.0f - 1.0f);
                    if (i % 97 == 0 && signal == Signal::nan)
                        v = std::numeric_limits<float>::quiet_NaN();
                    if (i % 89 == 0 && signal == Signal::infinity)
                        v = (i % 2 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
                    if (signal == Signal::denormal)
                        v = 1.0e-40f;
                    if (signal == Signal::dc)
                        v = 1.5f;
                    audio.setSample (c, i, v);
                }
            driver.process (audio);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    const float y = audio.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (y)) << i;
                    ASSERT_LE (std::abs (y), 1.0f) << i;
                    // A non-zero output must be a normal number, so denormals may not leak out for
                    // any of the signals.
                    ASSERT_TRUE (y == 0.0f || std::abs (y) >= std::numeric_limits<float>::min()) << i;
                }
        }
}

TEST (ChainDrive, LoudModesShowTheLimitersDriveDirectly)
{
    ProcessorDriver driver (48000.0, 512);
    driver.set ("modeChoice", 4.0f);
    driver.set ("threshold", 18.0f);
    auto audio = driver.sine (48000, 100.0, 0.9f);
    driver.process (audio);
    EXPECT_EQ ((int) driver.processor.lastAppliedMode.load(), 4);
    // In this mode the published level equals the main limiter's drive value itself, with no
    // further scaling.
    EXPECT_FLOAT_EQ (driver.processor.driveLevel.load(), driver.processor.mainLimiter.drive);

    driver.set ("globalBypassed", 1.0f);
    driver.process (audio);
    // Bypass must reset the reading to zero and not leave the last drive value on display.
    EXPECT_EQ (driver.processor.driveLevel.load(), 0.0f);
}

TEST (ChainModes, ModeChangeRewritesTuningAndClearsTheDriveState)
{
    ProcessorDriver driver (48000.0, 512);
    auto audio = driver.silence (512);
    driver.process (audio);
    EXPECT_EQ ((int) driver.processor.lastAppliedMode.load(), 2) << "the first block applies Vivid";
    EXPECT_FLOAT_EQ (driver.processor.hiddenTuningValues.mode.mainLookAheadMs, 0.17f);

    // Plants a non-zero value, so the zero read after the mode change proves that it was cleared.
    driver.processor.driveMeterState[0] = 5.0f;
    driver.set ("modeChoice", 4.0f);
    driver.process (audio);
    EXPECT_FLOAT_EQ (driver.processor.hiddenTuningValues.mode.clipPathBlend, 0.109f);
    EXPECT_EQ (driver.processor.driveMeterState[0].load(), 0.0f);
    // 0.3 ms at 96000 Hz is 28.8, truncated to 28. The limiter runs at twice the host rate here
    // although the test sets no oversampling.
    EXPECT_EQ (driver.processor.mainLimiter.lookAheadSamples, (int) (0.3 / 1000.0 * 96000.0));
}

TEST (ChainLatency, BalanceStageAddsItsDelayWhileEngaged)
{
    struct Case { double rate; int delay; };
    // The delay is close to constant in time, about 2.1 ms, so it roughly doubles in samples from
    // 48000 to 96000 Hz.
    for (const auto& c : { Case { 44100.0, 92 }, Case { 48000.0, 100 }, Case { 96000.0, 201 } })
    {
        SCOPED_TRACE (c.rate);
        ProcessorDriver bypassed (c.rate, 512), engaged (c.rate, 512);
        for (auto* d : { &bypassed, &engaged })
            d->set ("weightBypassed", 1.0f);
        bypassed.set ("balanceBypassed", 1.0f);
        const int withoutBalance = bypassed.measuredDelay();
        const int withBalance = engaged.measuredDelay();
        EXPECT_EQ (engaged.processor.getLatencySamples(), withBalance);
        // The two drivers differ only in the balance bypass, so subtracting cancels the limiter
        // and oversampler delay and leaves the stage's own.
        EXPECT_EQ (withBalance - withoutBalance, c.delay);
    }
}

TEST (ChainLatency, WeightStageAddsItsDelayWhileEngaged)
{
    struct Case { double rate; int delay; };
    // Unlike the balance stage, this delay doesn't scale with the rate: 236 samples at both lower
    // rates and only 257 at 96000 Hz. Derive no value for another rate from these.
    for (const auto& c : { Case { 44100.0, 236 }, Case { 48000.0, 236 }, Case { 96000.0, 257 } })
    {
        SCOPED_TRACE (c.rate);
        // The balance stage keeps its default in both drivers, so its delay cancels in the
        // difference.
        ProcessorDriver bypassed (c.rate, 512), engaged (c.rate, 512);
        bypassed.set ("weightBypassed", 1.0f);
        const int withoutWeight = bypassed.measuredDelay();
        const int withWeight = engaged.measuredDelay();
        EXPECT_EQ (engaged.processor.getLatencySamples(), withWeight);
        EXPECT_EQ (withWeight - withoutWeight, c.delay);
    }
}
