#include <gtest/gtest.h>

#include "processor/ProcessorDriver.h"

// The gain-reduction readout is delayed by the oversampler's latency at the oversampled
// rate. Its delay line is sized for the factor in use: never shorter than that delay,
// and at low factors far shorter than the largest factor needs.
namespace
{
int factorOf (int oversamplingIndex) { return 1 << oversamplingIndex; }

int neededDelay (const VorlaneAudioProcessor& processor, int factor)
{
    return juce::roundToInt ((double) factor * processor.oversampler->getLatencyInSamples());
}

void expectHoldsDelayOfFactor (const VorlaneAudioProcessor& processor, int factor)
{
    const auto limit = processor.gainReductionDelayLine.getMaximumDelayInSamples();
    EXPECT_GE (limit, neededDelay (processor, factor)) << factor << "x";
    EXPECT_EQ (limit, factor * (VorlaneAudioProcessor::maxGainReductionDelaySamples / VorlaneAudioProcessor::maxOversamplingFactor))
        << factor << "x";
}

// The readout's peak after a sine loud enough to make the limiter work.
float readoutPeakAfter (ProcessorDriver& driver)
{
    auto audio = driver.sine (driver.blockSize * 16, 997.0, 1.5f);
    driver.process (audio);
    return driver.processor.maxGainReductionDb.load();
}
} // namespace

class GainReductionDelay : public ::testing::TestWithParam<int>
{
};

TEST_P (GainReductionDelay, LineHoldsTheOversamplersDelayAtEachFactor)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        ProcessorDriver driver (rate, 512);
        driver.set ("oversampling", (float) GetParam());
        driver.prepare();
        expectHoldsDelayOfFactor (driver.processor, factorOf (GetParam()));
    }
}

INSTANTIATE_TEST_SUITE_P (EveryFactor, GainReductionDelay, ::testing::Range (0, 6));

TEST (GainReductionDelayChange, LineFollowsTheFactorWhenTheChainIsRebuilt)
{
    ProcessorDriver driver (48000.0, 256);
    driver.set ("oversampling", 1.0f);
    driver.prepare();
    for (const int index : { 5, 0, 3 })
    {
        driver.set ("oversampling", (float) index);
        // Offline the blocks rebuild the chain themselves once the old one has drained.
        for (int block = 0; block < 200 && driver.processor.oversampler->getOversamplingFactor() != (size_t) factorOf (index); ++block)
        {
            auto audio = driver.silence (driver.blockSize);
            driver.process (audio);
        }
        ASSERT_EQ (driver.processor.oversampler->getOversamplingFactor(), (size_t) factorOf (index));
        expectHoldsDelayOfFactor (driver.processor, factorOf (index));
        EXPECT_NE (readoutPeakAfter (driver), 0.0f) << "the readout passes through the line";
    }
}
