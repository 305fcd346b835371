#include <gtest/gtest.h>

#include <cstring>

#include "dsp/HalfBandOversampler.h"
#include "processor/OversamplerFactory.h"

// Against the framework's oversampler with the same stages: the same upsampled
// and downsampled samples bit for bit, block after block, and the same latency.
namespace
{
bool sameSamples (const float* a, const float* b, size_t n)
{
    return std::memcmp (a, b, n * sizeof (float)) == 0;
}

void expectTheFrameworksSamples (int channels, int exponent)
{
    constexpr int maximumBlock = 512;
    auto framework = makeHalfBandOversampler (channels, exponent, false, true);
    framework->initProcessing (maximumBlock);
    HalfBandOversampler fast (channels, halfBandStageDesigns (exponent, false), true);
    fast.initProcessing (maximumBlock);
    ASSERT_EQ (fast.getOversamplingFactor(), framework->getOversamplingFactor());
    ASSERT_EQ (fast.getLatencyInSamples(), framework->getLatencyInSamples());

    juce::Random random (exponent * 10 + channels);
    // Negative lengths are silent blocks: the first after noise still empties the
    // history, the later ones start from silence, and noise follows them.
    for (const int signedLength : { 512, 512, 100, 1, -512, -512, -100, 1, -512, -512, 512, 37 })
    {
        const int length = std::abs (signedLength);
        juce::AudioBuffer<float> a (channels, length), b (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                a.setSample (c, i, signedLength < 0 ? 0.0f : random.nextFloat() * 2.0f - 1.0f);
        b.makeCopyOf (a);

        juce::dsp::AudioBlock<float> blockA (a), blockB (b);
        auto upA = framework->processSamplesUp (blockA);
        auto upB = fast.processSamplesUp (blockB);
        ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
        for (size_t c = 0; c < (size_t) channels; ++c)
        {
            ASSERT_TRUE (sameSamples (upA.getChannelPointer (c), upB.getChannelPointer (c), upA.getNumSamples()))
                << "up, " << exponent << ", channel " << c;
            // Something for the way down that the way up did not give.
            for (size_t i = 0; i < upA.getNumSamples(); ++i)
            {
                upA.getChannelPointer (c)[i] = std::tanh (3.0f * upA.getChannelPointer (c)[i]);
                upB.getChannelPointer (c)[i] = std::tanh (3.0f * upB.getChannelPointer (c)[i]);
            }
        }
        framework->processSamplesDown (blockA);
        fast.processSamplesDown (blockB);
        for (int c = 0; c < channels; ++c)
            ASSERT_TRUE (sameSamples (a.getReadPointer (c), b.getReadPointer (c), (size_t) length)) << "down, " << exponent << ", channel " << c;
    }
}
} // namespace

TEST (HalfBandOversampler, GivesTheFrameworksSamplesAtEveryFactor)
{
    for (const int channels : { 1, 2 })
        for (int exponent = 0; exponent <= 5; ++exponent)
            expectTheFrameworksSamples (channels, exponent);
}

TEST (HalfBandOversampler, ResetStartsFromSilence)
{
    HalfBandOversampler oversampler (2, halfBandStageDesigns (2, false), true);
    oversampler.initProcessing (64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // One impulse is enough to leave a tail in the filters. Without the reset it would sound on in
    // the second pass, where the input is silent and the output must be exactly zero.
    buffer.setSample (0, 10, 1.0f);
    juce::dsp::AudioBlock<float> block (buffer);
    oversampler.processSamplesUp (block);
    oversampler.processSamplesDown (block);
    oversampler.reset();

    buffer.clear();
    oversampler.processSamplesUp (block);
    oversampler.processSamplesDown (block);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

// Whether a block of +0 may go unprocessed: once the histories hold only +0, such a block
// gives +0 and leaves them so; the first sound ends it. A fractional latency's interpolator
// keeps a state of its own, so such a factor never reports rest.
TEST (HalfBandOversampler, HoldsOnlySilenceWhenABlockOfSilenceChangesNothing)
{
    for (int exponent = 1; exponent <= 5; ++exponent)
    {
        SCOPED_TRACE (exponent);
        HalfBandOversampler oversampler (2, halfBandStageDesigns (exponent, false), true);
        oversampler.initProcessing (256);
        // 16x and 32x round their latency up with the interpolator.
        const bool rests = exponent <= 3;
        EXPECT_EQ (oversampler.holdsOnlySilence(), rests);
        juce::Random random (exponent);
        bool rested = false;
        for (int b = 0; b < 30; ++b)
        {
            const bool silent = b >= 2 && b < 28;
            const bool resting = oversampler.holdsOnlySilence();
            juce::AudioBuffer<float> audio (2, 256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    audio.setSample (c, i, silent ? 0.0f : random.nextFloat() * 2.0f - 1.0f);
            juce::dsp::AudioBlock<float> block (audio);
            auto up = oversampler.processSamplesUp (block);
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    up.getChannelPointer (c)[i] *= 0.5f;
            oversampler.processSamplesDown (block);
            if (silent && resting)
            {
                rested = true;
                EXPECT_TRUE (oversampler.holdsOnlySilence());
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_TRUE (audio.getSample (c, i) == 0.0f && ! std::signbit (audio.getSample (c, i)));
            }
            if (! silent)
                EXPECT_FALSE (oversampler.holdsOnlySilence());
        }
        EXPECT_EQ (rested, rests);
    }
}
