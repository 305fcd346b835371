#include <gtest/gtest.h>

#include "dsp/HalfBandUpsampler.h"
#include "processor/OversamplerFactory.h"

// The contiguous kernel computes the framework's half-band upsampling: the
// same samples up to float rounding of the reordered sums.
namespace
{
std::vector<HalfBandUpsampler::StageDesign> readoutStages()
{
    return { { 0.05f, -90.0f }, { 0.10f, -80.0f }, { 0.10f, -70.0f } };
}

// A block of noise or silence, and the same with -0 for its silence, which takes no shortcut.
void fillNoiseOrSilence (juce::Random& random, bool silent, juce::AudioBuffer<float>& audio, juce::AudioBuffer<float>& negated)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float v = silent ? 0.0f : random.nextFloat() * 2.0f - 1.0f;
            audio.setSample (c, i, v);
            negated.setSample (c, i, silent ? -0.0f : v);
        }
}
} // namespace

TEST (HalfBandUpsampler, MatchesTheFrameworksOversamplerSampleForSample)
{
    constexpr int block = 512;
    auto reference = makeHalfBandOversampler (2, 3, true, false);
    reference->reset();
    reference->initProcessing (block);
    HalfBandUpsampler upsampler;
    upsampler.prepare (2, block, readoutStages());
    ASSERT_EQ (upsampler.getFactor(), 8);

    juce::Random random (3);
    float worst = 0.0f, peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        juce::AudioBuffer<float> audio (2, block);
        // Block 7 carries a full-scale impulse at sample 100 in both channels; the other samples
        // stay within 0.7 either way.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                audio.setSample (c, i, b == 7 && i == 100 ? 1.0f : 0.7f * (random.nextFloat() * 2.0f - 1.0f));
        const juce::dsp::AudioBlock<const float> input (audio);
        const auto expected = reference->processSamplesUp (input);
        const auto actual = upsampler.process (input);
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < actual.getNumSamples(); ++i)
            {
                worst = std::max (worst, std::abs (actual.getSample ((int) c, (int) i) - expected.getSample ((int) c, (int) i)));
                peak = std::max (peak, std::abs (expected.getSample ((int) c, (int) i)));
            }
    }
    // The peak must be substantial, so that the match is not one of near silence. The tolerance
    // scales with it: a peak of 1.0 allows 2.0e-6, about 17 float epsilons.
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (worst, 2.0e-6f * peak);
}

TEST (HalfBandUpsampler, ResetStartsFromSilence)
{
    HalfBandUpsampler upsampler;
    upsampler.prepare (1, 64, readoutStages());
    juce::AudioBuffer<float> audio (1, 64);
    audio.clear();
    audio.setSample (0, 10, 1.0f);
    // The output is ignored; this call only fills the filter history that reset has to clear.
    upsampler.process (juce::dsp::AudioBlock<const float> (audio));
    upsampler.reset();
    audio.clear();
    const auto out = upsampler.process (juce::dsp::AudioBlock<const float> (audio));
    for (size_t i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, (int) i), 0.0f);
}

// Silence after silence takes no sums; the samples are those of the sums: +0
// bit for bit in silence, and after it the samples of a history emptied with -0,
// which no shortcut takes.
TEST (HalfBandUpsampler, SilenceGivesTheSamplesOfTheSums)
{
    constexpr int block = 256;
    HalfBandUpsampler shortcut, summed;
    shortcut.prepare (2, block, readoutStages());
    summed.prepare (2, block, readoutStages());
    juce::Random random (5);
    for (int b = 0; b < 12; ++b)
    {
        const bool silent = b >= 2 && b < 10;
        juce::AudioBuffer<float> audio (2, block), negated (2, block);
        fillNoiseOrSilence (random, silent, audio, negated);
        const auto a = shortcut.process (juce::dsp::AudioBlock<const float> (audio));
        const auto e = summed.process (juce::dsp::AudioBlock<const float> (negated));
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < a.getNumSamples(); ++i)
            {
                ASSERT_EQ (a.getSample ((int) c, (int) i), e.getSample ((int) c, (int) i)) << "block " << b << ", sample " << i;
                if (silent && b > 3)
                    ASSERT_FALSE (std::signbit (a.getSample ((int) c, (int) i)));
            }
    }
}

// A readout that leaves out blocks of +0 while its history is silent gives the samples of
// one fed every block (with -0, which takes no shortcut) once sound comes again.
TEST (HalfBandUpsampler, BlocksOfSilenceLeftOutAtRestChangeNothing)
{
    constexpr int block = 256;
    HalfBandUpsampler resting, summed;
    resting.prepare (2, block, readoutStages());
    summed.prepare (2, block, readoutStages());
    EXPECT_TRUE (resting.holdsOnlySilence());
    juce::Random random (9);
    int leftOut = 0;
    for (int b = 0; b < 16; ++b)
    {
        const bool silent = b >= 2 && b < 14;
        juce::AudioBuffer<float> audio (2, block), negated (2, block);
        fillNoiseOrSilence (random, silent, audio, negated);
        const auto e = summed.process (juce::dsp::AudioBlock<const float> (negated));
        if (silent && resting.holdsOnlySilence())
        {
            ++leftOut;
            continue;
        }
        const auto a = resting.process (juce::dsp::AudioBlock<const float> (audio));
        if (! silent)
            EXPECT_FALSE (resting.holdsOnlySilence());
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, (int) i), e.getSample (c, (int) i)) << "block " << b << ", sample " << i;
    }
    EXPECT_GT (leftOut, 8);
}
