/*
 * Adds triangular noise to an audio block in place, with optional spectral shaping, and trims the
 * level while oversampling is on. prepare sizes the noise buffer and designs the filters for both
 * shaped modes, so it must run before process can alter a block. process compares mode with
 * lastMode, loads the matching amplitude and coefficients when they differ, then cuts the block
 * into chunks that fit the noise buffer. A chunk's noise is drawn, shaped if the mode asks for it,
 * and added before the trim.
 */
#include "DitherOstrel.h"

namespace
{
enum class StageType
{
    lowShelf,
    highShelf,
    peak
};

struct StageSpec
{
    StageType type;
    float twoPiFrequency; // 2 pi f in single precision
    float q;
    // Square root of the stage's linear gain in mode 2: 0.7498942 gives a gain of about 0.5623 at
    // that peak's centre.
    float modeTwoA;
    // The square of modeTwoA, so a stage has twice the decibels in mode 3.
    float modeThreeA;
};

constexpr std::array<StageSpec, DitherOstrel::numShapingStages> stageSpecs { {
    { StageType::lowShelf, 10241.5927734375f, 0.7071f, 0.9343294f, 0.87297136f },
    { StageType::peak, 20294.689453125f, 0.1f, 0.64938164f, 0.4216965f },
    { StageType::highShelf, 129433.6171875f, 0.51f, 1.5399265f, 2.3713737f },
    { StageType::peak, 77911.5f, 0.1f, 0.7498942f, 0.56234133f },
    { StageType::lowShelf, 12189.3798828125f, 0.7071f, 0.9994245f, 0.99884933f },
    { StageType::peak, 69743.359375f, 0.1f, 0.9399938f, 0.8835884f },
    { StageType::peak, 28525.662109375f, 0.1f, 0.9212447f, 0.84869176f },
    { StageType::highShelf, 119380.5234375f, 0.7071f, 0.92124468f, 0.84869176f },
    { StageType::peak, 6283.185546875f, 0.35f, 0.9712645f, 0.94335467f },
} };

// Stages at or above Nyquist (rates below about 41 kHz) would be unstable;
// they are pulled down to 0.47 of the rate, which leaves 44.1 kHz untouched.
constexpr float maxStageOmega = 0.94f * juce::MathConstants<float>::pi;

// The gain is a * a at 0 Hz and 1 at Nyquist. The six values are not normalised: a0 is generally
// not 1.
DitherOstrel::StageCoefficients lowShelf (float omega, float q, float a)
{
    const auto cosW = std::cos (omega);
    const auto beta = std::sin (omega) * std::sqrt (a) / q;
    return { a * (a + 1.0f - (a - 1.0f) * cosW + beta),
             2.0f * a * ((a - 1.0f) - (a + 1.0f) * cosW),
             a * (a + 1.0f - (a - 1.0f) * cosW - beta),
             a + 1.0f + (a - 1.0f) * cosW + beta,
             -2.0f * ((a - 1.0f) + (a + 1.0f) * cosW),
             a + 1.0f + (a - 1.0f) * cosW - beta };
}

// Mirror of lowShelf: the gain is 1 at 0 Hz and a * a at Nyquist.
DitherOstrel::StageCoefficients highShelf (float omega, float q, float a)
{
    const auto cosW = std::cos (omega);
    const auto beta = std::sin (omega) * std::sqrt (a) / q;
    return { a * (a + 1.0f + (a - 1.0f) * cosW + beta),
             -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cosW),
             a * (a + 1.0f + (a - 1.0f) * cosW - beta),
             a + 1.0f - (a - 1.0f) * cosW + beta,
             2.0f * ((a - 1.0f) - (a + 1.0f) * cosW),
             a + 1.0f - (a - 1.0f) * cosW - beta };
}

// The gain is a * a at omega and returns to 1 at 0 Hz and Nyquist; a below 1 makes a dip.
DitherOstrel::StageCoefficients peak (float omega, float q, float a)
{
    const auto alpha = std::sin (omega) / (2.0f * q);
    const auto c2 = -2.0f * std::cos (omega);
    return { 1.0f + alpha * a, c2, 1.0f - alpha * a, 1.0f + alpha / a, c2, 1.0f - alpha / a };
}
} // namespace

DitherOstrel::DitherOstrel()
{
    random.setSeedRandomly();
}

// Peak of the noise before shaping. An unlisted mode gives 0, which makes processChunk skip the
// noise.
float DitherOstrel::amplitudeForMode (int ditherMode)
{
    switch (ditherMode)
    {
        case 1: return 3.0517578125e-05f;
        case 2: return 7.236858e-05f;
        case 3: return 0.00012504031f;
        default: return 0.0f;
    }
}

// The stage must lie in 0 to numShapingStages - 1, as it indexes the table unchecked. A shapedMode
// other than 3 gets the mode 2 design.
DitherOstrel::StageCoefficients DitherOstrel::designStage (int stage, int shapedMode, double sampleRate)
{
    const auto& s = stageSpecs[(size_t) stage];
    const auto a = shapedMode == 3 ? s.modeThreeA : s.modeTwoA;
    // At 32 kHz the third stage would get 129433.6 / 32000 = 4.04 radians, past pi, and is held at
    // about 2.95.
    const auto omega = juce::jmin (s.twoPiFrequency / (float) sampleRate, maxStageOmega);

    switch (s.type)
    {
        case StageType::lowShelf: return lowShelf (omega, s.q, a);
        case StageType::highShelf: return highShelf (omega, s.q, a);
        case StageType::peak: break;
    }
    return peak (omega, s.q, a);
}

void DitherOstrel::prepare (double sampleRate, int blockSize, int channels)
{
    noiseBuffer.setSize (channels, blockSize);
    noiseBuffer.clear();
    spec = { (double) (int) sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };

    // Design index 0 or 1 becomes mode 2 or 3, the offset changeFilters takes off again.
    for (int designIndex = 0; designIndex < 2; ++designIndex)
        for (int stage = 0; stage < numShapingStages; ++stage)
            shapedDesigns[(size_t) designIndex][(size_t) stage] = designStage (stage, designIndex + 2, spec.sampleRate);

    for (auto& filter : shapingFilters)
    {
        filter.reset();
        filter.prepare (spec);
    }
    // process reloads coefficients only when the mode changes, so a new sample rate under the same
    // mode has to be loaded here.
    changeFilters();
}

void DitherOstrel::changeFilters()
{
    // Other modes leave the old coefficients in place, as processChunk does not run the filters
    // for them.
    if (mode != 2 && mode != 3)
        return;

    // Assigning into the shared object keeps each filter's state and does not allocate.
    const auto& design = shapedDesigns[(size_t) (mode - 2)];
    for (size_t stage = 0; stage < shapingFilters.size(); ++stage)
        *shapingFilters[stage].state = design[stage];
}

void DitherOstrel::process (juce::dsp::AudioBlock<float> block)
{
    // Both start at 0, which agrees with the initial amplitude of 0, so a first call in mode 0
    // needs no load.
    if (mode != lastMode)
    {
        lastMode = mode;
        noiseAmplitude = amplitudeForMode (mode);
        changeFilters();
    }

    const auto chunkSize = (size_t) noiseBuffer.getNumSamples();
    // An unsized noise buffer would leave the loop below with a step of 0, and it would never end.
    if (chunkSize == 0)
        return;

    // With a buffer of 512, a block of 1200 samples is handled as 512, 512 and 176.
    for (size_t start = 0; start < block.getNumSamples(); start += chunkSize)
        processChunk (block.getSubBlock (start, juce::jmin (chunkSize, block.getNumSamples() - start)));
}

void DitherOstrel::processChunk (juce::dsp::AudioBlock<float> block)
{
    const auto numSamples = (int) block.getNumSamples();
    // Block channels beyond those prepared get no noise, but the trim below still reaches them.
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), noiseBuffer.getNumChannels());
    // Noise scaled by 0 is a zero of either sign, which changes no sample's value: none is drawn.
    if (noiseAmplitude != 0.0f)
    {
        fillNoise (numSamples);
        if (mode == 2 || mode == 3)
            shapeNoise (numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::add (block.getChannelPointer ((size_t) channel),
                                              noiseBuffer.getReadPointer (channel), numSamples);
    }

    // Independent of the mode: the trim applies even when no noise was added.
    if (oversamplingOn)
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply (block.getChannelPointer (channel), outputTrimGain, numSamples);
}

void DitherOstrel::fillNoise (int numSamples)
{
    for (int channel = 0; channel < noiseBuffer.getNumChannels(); ++channel)
    {
        auto* noise = noiseBuffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto u1 = random.nextFloat();
            const auto u2 = random.nextFloat();
            // The difference of two uniform values in [0, 1) has a triangular density around 0 and
            // stays inside -1 to 1. In mode 1, 0.75 and 0.25 give 0.5 * 3.05e-5, about 1.53e-5.
            noise[i] = (u1 - u2) * noiseAmplitude;
        }
    }
}

void DitherOstrel::shapeNoise (int numSamples)
{
    // Only the part just filled is filtered, so the filter states advance by exactly the samples
    // used and carry on smoothly into the next chunk.
    auto noise = juce::dsp::AudioBlock<float> (noiseBuffer).getSubBlock (0, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (noise);
    // In series and in place: a stage filters what the one before it left.
    for (auto& filter : shapingFilters)
        filter.process (context);
}
