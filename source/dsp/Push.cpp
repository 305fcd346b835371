/*
 * Runs each block through a weighted parallel path and a delayed dry path and sums the two in
 * place. prepare has to come first: it sizes the buffers, picks the response for the rate and
 * derives the dry delay from its length. In process the input is copied to wetBuffer before the
 * delay overwrites the block, then goes through compressors, convolution, shelf and saturation.
 * pathGain decides both whether that path runs and how loud it is mixed, and restsOnSilence
 * repeats the same decision.
 */
#include "Push.h"

#include "dsp/WeightImpulseResponses.h"

namespace
{
constexpr float shelfTwoPiFrequency = 20363.8046875f; // 2 pi x 3241 Hz
constexpr float shelfA = 0.4265795f;
// Must stay the square root of shelfA, as designShelves uses both. With these values the shelf's
// gain is 1 at DC and shelfA squared, about 0.18 or -14.8 dB, at Nyquist.
constexpr float shelfSqrtA = 0.65313053f;
constexpr float shelfQ = 0.7071f;
// Keeps the shelf below Nyquist at very low rates, where it would go unstable.
constexpr float maxShelfOmega = 0.94f * juce::MathConstants<float>::pi;
constexpr float kneeDb = 0.1f;
} // namespace

Push::Push()
{
    const auto& responses = weightImpulseResponses();
    // The loop runs over the table while impulseResponses has six slots, so a longer table needs a
    // larger array.
    for (size_t i = 0; i < responses.size(); ++i)
        impulseResponses[i].assign (responses[i].taps, responses[i].taps + responses[i].length);
    chooseImpulseResponse (48000.0);
    saturation.curveType = 0;
}

// The two segments meet at w = 1, where both give 0.01, so sweeping the weight makes no jump
// there; w = 26 gives about 0.231. A NaN fails every comparison and falls through to 0.
float Push::pathGain (float w)
{
    if (w >= 0.0f && w <= 1.0f)
        return 0.01f * w;
    if (w > 1.0f && w <= 26.0f)
        return 0.001168f + 0.008832f * w;
    return 0.0f;
}

void Push::prepare (double sampleRate, int blockSize, int channels)
{
    wetBuffer.setSize (channels, blockSize);
    copyBuffer.setSize (channels, blockSize);
    wetBuffer.clear();
    copyBuffer.clear();
    pathChannels = juce::jlimit (1, 2, channels);

    downCompressor.setContext ((int) sampleRate, channels, compressorMaxBlockSize);
    upCompressor.setContext ((int) sampleRate, channels, compressorMaxBlockSize);

    spec = { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels };
    chooseImpulseResponse (sampleRate);

    convolver.prepare (currentImpulseResponse.data(), (int) currentImpulseResponse.size(), blockSize);

    designShelves (sampleRate);

    dryDelay.prepare (spec);
    // The centre tap of an odd-length symmetric response: 2047 taps would give 1023 samples. The
    // integer division keeps the delay whole, which lets dryDelay copy blocks instead of
    // interpolating.
    latencySamples = currentImpulseResponse.empty() ? 0.0f : (float) (((int) currentImpulseResponse.size() - 1) / 2);
    dryDelay.setDelay (juce::jlimit (0.0f, (float) maxDryDelaySamples, latencySamples));
}

// Needs an exact match of the rate. Without one the previous choice stays, which is the 48 kHz
// response from the constructor if no other rate has matched since.
void Push::chooseImpulseResponse (double sampleRate)
{
    const auto& responses = weightImpulseResponses();
    for (size_t i = 0; i < responses.size(); ++i)
        if (responses[i].sampleRate == sampleRate)
            currentImpulseResponse = impulseResponses[i];
}

void Push::designShelves (double sampleRate)
{
    // The limit takes over below roughly 6.9 kHz; at 48 kHz omega is about 0.424.
    const auto omega = juce::jmin (shelfTwoPiFrequency / (float) sampleRate, maxShelfOmega);
    const auto cosW = std::cos (omega);
    const auto beta = std::sin (omega) * shelfSqrtA / shelfQ;
    const auto aPlus1 = shelfA + 1.0f;
    const auto aMinus1 = shelfA - 1.0f;
    // The order is b0, b1, b2, a0, a1, a2. JUCE divides the others by a0, so they need no
    // normalising here.
    const std::array<float, 6> coefficients { shelfA * (aPlus1 + aMinus1 * cosW + beta),
                                              -2.0f * shelfA * (aMinus1 + aPlus1 * cosW),
                                              shelfA * (aPlus1 + aMinus1 * cosW - beta),
                                              aPlus1 - aMinus1 * cosW + beta,
                                              2.0f * (aMinus1 - aPlus1 * cosW),
                                              aPlus1 - aMinus1 * cosW - beta };
    shelf.setCoefficients (juce::dsp::IIR::Coefficients<float> (coefficients));
    shelf.reset();
}

juce::dsp::AudioBlock<float> Push::wetBlock (int numSamples)
{
    // Refers to wetBuffer's own memory, so stages given this block work in place. It is cut to the
    // current call, which may be shorter than the prepared size.
    return juce::dsp::AudioBlock<float> (wetBuffer).getSubBlock (0, (size_t) numSamples);
}

void Push::process (juce::dsp::AudioBlock<float> block)
{
    const auto numSamples = (int) block.getNumSamples();
    jassert (numSamples <= wetBuffer.getNumSamples());
    if (numSamples == 0)
        return;

    // A path that adds nothing is not computed; like a bypassed stage it
    // continues from where it stopped once the weight brings it in again.
    const auto pathHeard = pathGain (amount) != 0.0f || replaceDry;
    if (pathHeard)
    {
        buildPathInput (block, numSamples);
        compressPath (numSamples);
        filterPath (numSamples);
    }

    // Runs even when the path is not heard, so the dry latency stays constant and the delay's
    // history is current when the path returns. It must follow buildPathInput, which needs the
    // undelayed input.
    const juce::dsp::ProcessContextReplacing<float> dryContext (block);
    dryDelay.process (dryContext);

    if (! pathHeard)
        return;
    auto wet = wetBlock (numSamples);
    saturation.process (wet, saturationMix);
    mixInto (block, numSamples);
}

void Push::buildPathInput (const juce::dsp::AudioBlock<float>& block, int numSamples)
{
    // -20 dB gives 0.1; at -100 dB and below the input is muted outright.
    const auto gain = inputGainDb > -100.0f ? std::pow (10.0f, inputGainDb / 20.0f) : 0.0f;
    const auto store = [this] (int channel, int i, float p)
    {
        // A NaN would stay in the compressors' detectors for good.
        const auto value = std::isnan (p) ? 0.0f : p;
        wetBuffer.setSample (channel, i, value);
        copyBuffer.setSample (channel, i, value);
    };

    if (pathChannels == 1)
    {
        for (int i = 0; i < numSamples; ++i)
            store (0, i, block.getSample (0, i) * gain);
        return;
    }

    // At 100 % the channels come back unchanged, at 0 % both become l + r, and at 200 % they
    // become l - r and its negative. For l = 0.8 and r = 0.2 that is 0.8 and 0.2, then 1.0 twice,
    // then 0.6 and -0.6.
    const auto s = stereoWidthPercent / 100.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = block.getSample (0, i) * gain;
        const auto r = block.getSample (1, i) * gain;
        const auto mid = (l + r) / 2.0f;
        const auto side = (l - r) / 2.0f;
        store (0, i, (2.0f - s) * mid + s * side);
        store (1, i, (2.0f - s) * mid - s * side);
    }
}

// The settings are public fields copied into the compressors on every call, so a change takes
// effect with the next block. Around each compressor copyBuffer keeps what went in while wetBuffer
// is processed in place. The first loop therefore writes its result to both buffers, making the
// copy the second compressor's input.
void Push::compressPath (int numSamples)
{
    auto wet = wetBlock (numSamples);
    const auto channels = wetBuffer.getNumChannels();

    downCompressor.attackTime = downAttack;
    downCompressor.releaseTime = downRelease;
    downCompressor.thresholdDb = downThresholdDb;
    downCompressor.ratio = downRatio;
    downCompressor.rangeDb = downRangeDb;
    downCompressor.kneeDb = kneeDb;
    downCompressor.stereoLink = 0.0;
    downCompressor.makeupDb = 0.0;
    downCompressor.rmsDetection = downRmsDetection;
    downCompressor.rmsCutoffHz = rmsCutoffHz;
    downCompressor.numSamples = numSamples;
    downCompressor.processConventional (wet, false, nullptr);

    for (int c = 0; c < channels; ++c)
    {
        auto* w = wetBuffer.getWritePointer (c);
        auto* copy = copyBuffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            w[i] = copy[i] = copy[i] / w[i];
    }

    upCompressor.attackTime = upAttack;
    upCompressor.releaseTime = upRelease;
    upCompressor.thresholdDb = upThresholdDb;
    upCompressor.ratio = upRatio;
    upCompressor.rangeDb = upRangeDb;
    upCompressor.kneeDb = kneeDb;
    upCompressor.stereoLink = 0.0;
    upCompressor.makeupDb = 0.0;
    upCompressor.rmsDetection = upRmsDetection;
    upCompressor.rmsCutoffHz = rmsCutoffHz;
    upCompressor.processUpwards (wet);

    for (int c = 0; c < channels; ++c)
    {
        auto* w = wetBuffer.getWritePointer (c);
        const auto* copy = copyBuffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            w[i] = copy[i] / w[i];
    }
}

void Push::filterPath (int numSamples)
{
    auto wet = wetBlock (numSamples);
    // The second pointer depends on pathChannels, which only prepare changes, so the convolver
    // sees the same channel layout from one call to the next.
    convolver.process (wet.getChannelPointer (0), pathChannels == 2 ? wet.getChannelPointer (1) : nullptr, numSamples);
    shelf.process (wet.getChannelPointer (0), pathChannels == 2 ? wet.getChannelPointer (1) : nullptr, numSamples);
}

void Push::mixInto (juce::dsp::AudioBlock<float>& block, int numSamples)
{
    const auto k = pathGain (amount);
    // Channels beyond the path's one or two keep just their delayed dry signal, even with
    // replaceDry set.
    const auto channels = juce::jmin ((int) block.getNumChannels(), pathChannels);
    for (int c = 0; c < channels; ++c)
    {
        auto* out = block.getChannelPointer ((size_t) c);
        const auto* wet = wetBuffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            out[i] = replaceDry ? k * wet[i] : out[i] + k * wet[i];
    }
}

bool Push::restsOnSilence() const
{
    // The first two terms are the exact opposite of pathHeard in process and must change together
    // with it; otherwise a block could count as resting while the path still has output.
    return pathGain (amount) == 0.0f && ! replaceDry && dryDelay.holdsOnlySilence();
}

void Push::advanceAtRest (int channels, int numSamples)
{
    dryDelay.advanceSilence (channels, numSamples);
}
