/*
 * Doubles a block's rate once per stage, hands the result out for processing and brings it back to
 * the host rate. The constructor designs the filters, and initProcessing must then size histories
 * and buffers before a block goes through. Going up, each stage's buffer is the next stage's
 * input; going down, the same buffers are read from the last stage to the first, so both calls
 * need equal block lengths.
 */
#include "HalfBandOversampler.h"

#include "dsp/BlockPeak.h"
#include "dsp/FirDotProducts.h"

namespace
{
std::vector<float> designHalfBand (float transitionWidth, float attenuationDb, int& order)
{
    const auto design = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, attenuationDb);
    order = (int) design->getFilterOrder();
    const auto* raw = design->getRawCoefficients();
    // The taps must be copied, since the design object that owns raw goes away at the return.
    return { raw, raw + order + 1 };
}
} // namespace

HalfBandOversampler::HalfBandOversampler (int numChannels, const std::vector<StageDesign>& designs, bool integerLatency)
    : channels (std::max (1, numChannels)), stages (designs.size()), useIntegerLatency (integerLatency)
{
    for (size_t s = 0; s < designs.size(); ++s)
    {
        const auto& d = designs[s];
        stages[s].up.fir = designHalfBand (d.transitionWidthUp, d.attenuationUpDb, stages[s].up.order);
        stages[s].down.fir = designHalfBand (d.transitionWidthDown, d.attenuationDownDb, stages[s].down.order);
    }
}

void HalfBandOversampler::initProcessing (size_t maximumBlockSize)
{
    // Lengths double per stage: for 512 host samples the first stage takes 512 and fills 1024, the
    // second takes 1024 and fills 2048. Each history has room for its kept inputs plus one such
    // block, so no longer block may be passed.
    auto length = (int) maximumBlockSize;
    for (auto& stage : stages)
    {
        const auto upKept = (size_t) stage.up.half();
        const auto downKept = (size_t) stage.down.half();
        // Output i reads the odd input oddKept pairs back: with half 9 that is 5, and in[2(i - 5)
        // + 1] lies nine places before in[2i], at the centre tap.
        const auto oddKept = (size_t) (stage.down.half() / 2 + 1);
        stage.upHistory.assign ((size_t) channels, std::vector<float> (upKept + (size_t) length, 0.0f));
        stage.downHistory.assign ((size_t) channels, std::vector<float> (downKept + (size_t) length, 0.0f));
        stage.oddHistory.assign ((size_t) channels, std::vector<float> (oddKept + (size_t) length, 0.0f));
        length *= 2;
        stage.buffer.setSize (channels, length, false, false, true);
    }

    delay.prepare ({ 0.0, (juce::uint32) maximumBlockSize, (juce::uint32) channels });
    const auto latency = uncompensatedLatency();
    // Tops the latency up to a whole number: 36.5 leaves 0.5, which is below 0.618 and becomes
    // 1.5, giving 38. A very short delay would put the Thiran allpass's pole near the unit circle.
    fractionalDelay = 1.0f - (latency - std::floor (latency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    delay.setDelay (fractionalDelay);
    reset();
}

void HalfBandOversampler::reset()
{
    for (auto& stage : stages)
    {
        for (auto* histories : { &stage.upHistory, &stage.downHistory, &stage.oddHistory })
            for (auto& h : *histories)
                std::fill (h.begin(), h.end(), 0.0f);
        stage.buffer.clear();
    }
    delay.reset();
}

float HalfBandOversampler::uncompensatedLatency() const
{
    float latency = 0.0f;
    size_t order = 1;
    for (const auto& stage : stages)
    {
        // A stage's latency counts samples at its own doubled rate: 62 in the first and 22 in the
        // second give 31 + 5.5 = 36.5 host samples.
        order *= 2;
        latency += stage.latency() / (float) order;
    }
    return latency;
}

float HalfBandOversampler::getLatencyInSamples() const
{
    const auto latency = uncompensatedLatency();
    return useIntegerLatency ? latency + fractionalDelay : latency;
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (juce::dsp::AudioBlock<float>& hostBlock)
{
    auto block = hostBlock;
    for (auto& stage : stages)
    {
        upsample (stage, block);
        block = juce::dsp::AudioBlock<float> (stage.buffer).getSubBlock (0, 2 * block.getNumSamples());
    }
    return block;
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& hostBlock)
{
    for (size_t s = stages.size(); s-- > 0;)
    {
        // For 100 host samples and three stages the outputs are 400, 200 and then 100 samples, the
        // last straight into the host block.
        auto output = s > 0 ? juce::dsp::AudioBlock<float> (stages[s - 1].buffer).getSubBlock (0, hostBlock.getNumSamples() << s)
                            : hostBlock;
        downsample (stages[s], output);
    }

    if (useIntegerLatency && fractionalDelay > 0.0f)
    {
        juce::dsp::ProcessContextReplacing<float> context (hostBlock);
        delay.process (context);
    }
}

// The history keeps the last inputs the filter reaches back to, oldest first,
// and the block goes in after them.
void HalfBandOversampler::upsample (Stage& stage, const juce::dsp::AudioBlock<const float>& input)
{
    const auto half = stage.up.half();
    const auto n = (int) input.getNumSamples();
    const auto centre = stage.up.fir[(size_t) half];
    for (size_t ch = 0; ch < input.getNumChannels(); ++ch)
    {
        auto& h = stage.upHistory[ch];
        const auto* x = input.getChannelPointer (ch);
        auto* out = stage.buffer.getWritePointer ((int) ch);
        // Decided per channel. Only the first half values of the history count, as the rest is
        // overwritten before it is read; -0 fails the test, which keeps the output's zero signs as
        // computed.
        if (BlockPeak::allPositiveZero (x, n) && BlockPeak::allPositiveZero (h.data(), half))
        {
            std::fill_n (out, 2 * n, 0.0f);
            continue;
        }
        for (int i = 0; i < n; ++i)
            h[(size_t) (half + i)] = 2 * x[i];

        FirDotProducts::symmetricPairs (stage.up.fir.data(), half, h.data(), n, out, 2);
        // The framework's state holds inputs at even places only: an odd centre place reads zero.
        const auto centrePlace = half + 1;
        // The even outputs hold the paired taps, the odd ones just the centre tap. With half 9 the
        // place is 10, so output 2i + 1 reads h[i + 5], four inputs before the newest.
        for (int i = 0; i < n; ++i)
            out[2 * i + 1] = (centrePlace % 2 == 0 ? h[(size_t) (i + centrePlace / 2)] : 0.0f) * centre;

        // Moves the newest half inputs to the front for the next block. The ranges overlap when n
        // is below half, which a forward copy to a lower place allows.
        std::copy (h.begin() + n, h.begin() + n + half, h.begin());
    }
}

void HalfBandOversampler::downsample (Stage& stage, juce::dsp::AudioBlock<float>& output)
{
    const auto half = stage.down.half();
    const auto oddKept = half / 2 + 1;
    const auto n = (int) output.getNumSamples();
    const auto centre = stage.down.fir[(size_t) half];
    for (size_t ch = 0; ch < output.getNumChannels(); ++ch)
    {
        auto& h = stage.downHistory[ch];
        auto& odd = stage.oddHistory[ch];
        const auto* in = stage.buffer.getReadPointer ((int) ch);
        auto* out = output.getChannelPointer (ch);
        if (BlockPeak::allPositiveZero (in, 2 * n) && BlockPeak::allPositiveZero (h.data(), half)
            && BlockPeak::allPositiveZero (odd.data(), oddKept))
        {
            std::fill_n (out, n, 0.0f);
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            h[(size_t) (half + i)] = in[2 * i];
            odd[(size_t) (oddKept + i)] = in[2 * i + 1];
        }

        FirDotProducts::symmetricPairs (stage.down.fir.data(), half, h.data(), n, out, 1);
        // Adds to what symmetricPairs has written, so it has to come second.
        for (int i = 0; i < n; ++i)
            out[i] += odd[(size_t) i] * centre;

        std::copy (h.begin() + n, h.begin() + n + half, h.begin());
        std::copy (odd.begin() + n, odd.begin() + n + oddKept, odd.begin());
    }
}

bool HalfBandOversampler::holdsOnlySilence() const
{
    // The delay's own state is not looked into here, so an active delay counts as not silent.
    if (useIntegerLatency && fractionalDelay > 0.0f)
        return false;
    for (const auto& stage : stages)
        for (size_t ch = 0; ch < stage.upHistory.size(); ++ch)
            if (! BlockPeak::allPositiveZero (stage.upHistory[ch].data(), stage.up.half())
                || ! BlockPeak::allPositiveZero (stage.downHistory[ch].data(), stage.down.half())
                || ! BlockPeak::allPositiveZero (stage.oddHistory[ch].data(), stage.down.half() / 2 + 1))
                return false;
    return true;
}
