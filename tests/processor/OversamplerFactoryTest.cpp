/*
 * Sends a sine up and down through the half-band oversampler at the factors 1 to 32 and compares
 * the result with the same sine delayed by the reported latency. The latency has to be a whole
 * number, because it is used as a sample offset in that comparison.
 */
#include <gtest/gtest.h>

#include "processor/OversamplerFactory.h"

TEST (OversamplerFactory, EveryFactorUpToThirtyTwoHasWholeLatencyAndUnityGain)
{
    const int blockSize = 256;
    for (int exponent = 0; exponent <= 5; ++exponent)
    {
        SCOPED_TRACE (exponent);
        auto oversampler = makeHalfBandOversampler (2, exponent, false, true);
        oversampler->initProcessing ((size_t) blockSize);
        EXPECT_EQ (oversampler->getOversamplingFactor(), (size_t) 1 << exponent);

        const float latency = oversampler->getLatencyInSamples();
        EXPECT_FLOAT_EQ (latency, std::round (latency));
        if (exponent == 0)
            EXPECT_EQ (latency, 0.0f);

        // A 1 kHz sine comes back at its level, delayed by the reported latency.
        const double rate = 48000.0;
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<float> output;
        for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, i, (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (blockIndex * blockSize + i) / rate));
            juce::dsp::AudioBlock<float> block (buffer);
            auto up = oversampler->processSamplesUp (block);
            EXPECT_EQ (up.getNumSamples(), (size_t) blockSize << exponent);
            oversampler->processSamplesDown (block);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        const int delay = (int) latency;
        double worst = 0.0;
        // The first 4096 samples, 16 of the 40 blocks, are left out so that the filters' start
        // from silence does not count. After that output[i] must match the input at i - delay, so
        // a wrong latency fails here just as a wrong level does.
        for (int i = 4096; i < (int) output.size(); ++i)
            worst = std::max (worst, std::abs (output[(size_t) i] - std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (i - delay) / rate)));
        EXPECT_LT (worst, 0.02) << "passband ripple stays within about 0.15 dB";
    }
}
