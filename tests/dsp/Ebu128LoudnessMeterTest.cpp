/*
 * Drives a streaming loudness meter with synthetic tones, noise and silence of known level and
 * compares its readings with expected LUFS values. A test either hands a whole signal to measure
 * and examines the collected readings, or prepares a meter itself and passes slices to it where
 * their boundaries matter. The meter carries filter and window state from call to call, so slices
 * go in signal order after prepareToPlay. A reading of exactly -300 means no value, and is
 * compared exactly where real levels get a tolerance.
 */
#include <gtest/gtest.h>

#include "LoudnessTestSignals.h"

using namespace loudness_test;

namespace
{
// The chunk is a view into the signal's own memory, not a copy, so start + length must not pass
// the signal's end.
void feed (Ebu128LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int start, int length)
{
    juce::AudioBuffer<float> chunk (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
    meter.processBlock (chunk);
}

Ebu128LoudnessMeter preparedMeter (double sampleRate, int channels)
{
    Ebu128LoudnessMeter meter;
    meter.prepareToPlay (sampleRate, channels, 512, 20);
    return meter;
}
} // namespace

TEST (Ebu128LoudnessMeter, ShortTermChangesOnlyWhenABinCompletes)
{
    struct Case { double sampleRate; int samplesPerBin; };
    const Case cases[] = { { 48000.0, 2400 }, { 44100.0, 2205 }, { 96000.0, 4800 }, { 22050.0, 735 } };
    for (const auto& c : cases)
    {
        auto meter = preparedMeter (c.sampleRate, 2);
        auto tone = toneSequence (c.sampleRate, { { 1.0, -20.0 } });
        feed (meter, tone, 0, c.samplesPerBin - 1);
        EXPECT_EQ (meter.getShortTermLoudness(), -300.0f) << c.sampleRate;
        // At 48000 Hz this is sample 2400, which completes the first bin. The feed after it brings
        // the total to 4799, one short of the second bin, so the reading must not move.
        feed (meter, tone, c.samplesPerBin - 1, 1);
        const float afterOneBin = meter.getShortTermLoudness();
        // The bound is loose because one 50 ms bin among the 60 of a 3 s window reads about 17.8
        // dB below the tone's -20.
        EXPECT_GT (afterOneBin, -100.0f) << c.sampleRate;
        feed (meter, tone, c.samplesPerBin, c.samplesPerBin - 1);
        EXPECT_EQ (meter.getShortTermLoudness(), afterOneBin) << c.sampleRate;
    }
}

TEST (Ebu128LoudnessMeter, FullScale997HzSineInOneChannelReadsMinus3Point01)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        auto signal = channelTones (fs, 4.0, { silent, silent });
        auto sine = toneSequence (fs, { { 4.0, 0.0 } }, 1, 997.0);
        // Channel 1 stays silent. Channel energies add, so the same sine in both would read near 0
        // instead of -3.01.
        signal.copyFrom (0, 0, sine, 0, 0, sine.getNumSamples());
        const auto readings = measure (signal, fs);

        EXPECT_NEAR (readings.shortTerm.back(), -3.01, 0.02) << fs;
        // Half the window still holds zero bins: 3 dB lower.
        EXPECT_NEAR (readings.shortTerm[29], -3.01 - 3.01, 0.05) << fs;
    }
}

TEST (Ebu128LoudnessMeter, AtFortyEightKilohertzTheFiltersUseTheirStoredCoefficients)
{
    auto pre = SecondOrderIIRFilter::makeKWeightingPreFilter();
    auto rlb = SecondOrderIIRFilter::makeKWeightingRlbFilter();
    pre.prepareToPlay (48000.0, 2);
    rlb.prepareToPlay (48000.0, 2);
    // Exact equality holds only if the stored values are used as they are; recomputing them could
    // differ in the last bits.
    EXPECT_EQ (pre.getCoefficients().b0, 1.53512485958697);
    EXPECT_EQ (pre.getCoefficients().a2, 0.73248077421585);
    EXPECT_EQ (rlb.getCoefficients().b1, -2.0);
    EXPECT_EQ (rlb.getCoefficients().a1, -1.99004745483398);

    // Preparing the same filter again must replace its 48 kHz coefficients, whose b0 is 1.0.
    rlb.prepareToPlay (44100.0, 2);
    EXPECT_NEAR (rlb.getCoefficients().b0, 0.99956, 0.00001);
    EXPECT_NE (rlb.getCoefficients().b0, 1.0);
}

TEST (Ebu128LoudnessMeter, StaysFiniteAtLowSampleRates)
{
    // At 2000 Hz the Nyquist limit of 1000 Hz lies below the K-weighting shelf's corner near 1.7
    // kHz, where a rederived filter could turn unstable.
    for (double fs : { 8000.0, 4000.0, 2000.0 })
    {
        auto noise = whiteNoise (fs, 5.0, 2, 0.5, 3);
        const auto readings = measure (noise, fs);
        EXPECT_TRUE (std::isfinite (readings.integrated)) << fs;
        // Being finite is not enough, since the no-value reading of -300 is finite too.
        EXPECT_GT (readings.integrated, -30.0f) << fs;
        EXPECT_TRUE (std::isfinite (readings.shortTerm.back())) << fs;
    }
}

TEST (Ebu128LoudnessMeter, DigitalSilenceFromAResetGivesNoValue)
{
    auto silence = channelTones (48000.0, 5.0, { silent, silent });
    const auto readings = measure (silence, 48000.0);
    EXPECT_EQ (readings.integrated, -300.0f);
    for (float value : readings.shortTerm)
        ASSERT_EQ (value, -300.0f);
}

TEST (Ebu128LoudnessMeter, SilenceAfterProgrammeClearsShortTermAndKeepsIntegrated)
{
    // The 3.05 s of silence outlast the 3 s short-term window by one 50 ms bin, so no tone remains
    // in it. The silent blocks fall below the absolute gate and leave the integrated value alone.
    auto signal = toneSequence (48000.0, { { 20.0, -20.0 }, { 3.05, silent } });
    const auto readings = measure (signal, 48000.0);
    // Only the K-weighting's tail is left: below -100 LUFS, which is published as no value.
    EXPECT_LT (readings.shortTerm.back(), -100.0f);
    EXPECT_NEAR (readings.integrated, -20.0, 0.1);
}

TEST (Ebu128LoudnessMeter, BlocksBelowTheAbsoluteGateNeverGiveAnIntegratedValue)
{
    for (double level : { -75.0, -90.0, -140.0 })
    {
        auto quiet = toneSequence (48000.0, { { 5.0, level } });
        const auto readings = measure (quiet, 48000.0);
        EXPECT_EQ (readings.integrated, -300.0f) << level;
    }
}

TEST (Ebu128LoudnessMeter, QuietMaterialStillHonoursTheAbsoluteGate)
{
    // The relative gate (-76) lies below -70: the -73 LUFS part must not count.
    auto signal = toneSequence (48000.0, { { 10.0, -66.0 }, { 10.0, -73.0 } });
    // If the -73 part counted, the mean power of the two halves would read about -68.2, well
    // outside the tolerance.
    EXPECT_NEAR (measure (signal, 48000.0).integrated, -66.0, 0.1);
}

TEST (Ebu128LoudnessMeter, ShortMaterialCountsOnlyFullGatingBlocks)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        auto signal = toneSequence (fs, { { 1.0, -20.0 } });
        EXPECT_NEAR (measure (signal, fs).integrated, -20.0, 0.06) << fs;
        // 0.35 s is shorter than one 0.4 s gating block, so nothing may be integrated yet.
        auto tooShort = toneSequence (fs, { { 0.35, -20.0 } });
        EXPECT_EQ (measure (tooShort, fs).integrated, -300.0f) << fs;
    }
}

TEST (Ebu128LoudnessMeter, ResetRestartsTheMeasurement)
{
    auto meter = preparedMeter (48000.0, 2);
    auto loud = toneSequence (48000.0, { { 5.0, -14.0 } });
    feed (meter, loud, 0, loud.getNumSamples());
    ASSERT_NEAR (meter.getIntegratedLoudness(), -14.0, 0.1);

    meter.reset();
    meter.prepareToPlay (48000.0, 2, 512, 20);
    EXPECT_EQ (meter.getIntegratedLoudness(), -300.0f);
    EXPECT_EQ (meter.getShortTermLoudness(), -300.0f);

    // The quieter second tone exposes leftovers: with the -14 blocks still stored, the relative
    // gate would sit near -27, drop the -30 blocks and leave the reading near -14.
    auto quiet = toneSequence (48000.0, { { 5.0, -30.0 } });
    feed (meter, quiet, 0, quiet.getNumSamples());
    EXPECT_NEAR (meter.getIntegratedLoudness(), -30.0, 0.1);
    EXPECT_NEAR (meter.getShortTermLoudness(), -30.0, 0.1);
}

TEST (Ebu128LoudnessMeter, ChunkSizeDoesNotChangeTheResult)
{
    auto signal = musicLike (48000.0, 12.0, 2, 5);
    const float reference = measure (signal, 48000.0).integrated;
    // The sizes run from single samples to far beyond the 512 given to prepareToPlay, and 997 does
    // not divide the 2400-sample bin, so chunks straddle bin ends.
    for (int chunk : { 1, 64, 997, 2048, 48000 })
    {
        auto meter = preparedMeter (48000.0, 2);
        for (int start = 0; start < signal.getNumSamples(); start += chunk)
            feed (meter, signal, start, std::min (chunk, signal.getNumSamples() - start));
        EXPECT_NEAR (meter.getIntegratedLoudness(), reference, 1e-4) << chunk;
    }
}

// Silence counted without its samples, whenever the filters rest, against the same silence
// measured sample by sample: every value bit for bit after every chunk, and in the sound after.
TEST (Ebu128LoudnessMeter, SilenceCountedWithoutItsSamplesMeasuresAsItsSamplesDo)
{
    auto signal = toneSequence (48000.0, { { 5.0, silent }, { 2.0, -20.0 }, { 4.0, silent } });
    auto after = toneSequence (48000.0, { { 2.0, silent }, { 1.0, -14.0 } });
    // The silent sines' -0 as +0, the silence that is counted.
    for (auto* part : { &signal, &after })
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < part->getNumSamples(); ++i)
                if (part->getSample (c, i) == 0.0f)
                    part->setSample (c, i, 0.0f);
    auto counted = preparedMeter (48000.0, 2);
    auto measured = preparedMeter (48000.0, 2);
    // 4801 is one sample more than two bins, so a single call has to complete at least two of
    // them.
    const int chunks[] = { 1000, 2048, 4801, 333 };
    int countedChunks = 0;
    for (auto* part : { &signal, &after })
    {
        counted.reset();
        measured.reset();
        for (int start = 0, k = 0; start < part->getNumSamples(); ++k)
        {
            const int length = std::min (chunks[k % 4], part->getNumSamples() - start);
            juce::AudioBuffer<float> chunk (part->getArrayOfWritePointers(), 2, start, length);
            // A magnitude of zero cannot tell -0 from +0, hence the rewriting of zeros above.
            const bool silence = chunk.getMagnitude (0, length) == 0.0f;
            // Silent input alone does not allow the shortcut: after a tone the filters still ring,
            // and that tail has to be measured until they rest.
            if (silence && counted.restsOnSilence())
            {
                counted.processSilence (length);
                ++countedChunks;
            }
            else
                counted.processBlock (chunk);
            measured.processBlock (chunk);
            start += length;
            ASSERT_EQ (counted.getShortTermLoudness(), measured.getShortTermLoudness()) << start;
            ASSERT_EQ (counted.getIntegratedLoudness(), measured.getIntegratedLoudness()) << start;
            ASSERT_EQ (counted.getMomentaryLoudness(), measured.getMomentaryLoudness()) << start;
        }
        // Shows that the part held measurable sound, so the equalities above did not merely
        // compare -300 with -300.
        EXPECT_GT (measured.getIntegratedLoudness(), -100.0f);
    }
    // Guards against passing without the shortcut being taken. The 11 s of silence give about 258
    // chunks at the mean length of 2045.5, less those spent on the filters' tail.
    EXPECT_GT (countedChunks, 100);
}
