#include "PluginProcessor.h"

#include <cstdint>
#include <cstring>

#include "dsp/BlockPeak.h"
#include "processor/ChainValues.h"

bool VorlaneAudioProcessor::channelsArePositiveZero (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (! BlockPeak::allPositiveZero (buffer.getReadPointer (c), buffer.getNumSamples()))
            return false;
    return true;
}

VorlaneAudioProcessor::RestInputs VorlaneAudioProcessor::restInputs (int numSamples)
{
    RestInputs inputs {};
    size_t i = 0;
    for (const auto* slot : slots.all())
    {
        inputs[i++] = readSlot (slot, 0.0f);
        inputs[i++] = readRaw (slot, 0.0f);
    }
    inputs[i++] = balanceMeasurementSlot->load();
    inputs[i++] = hostIsStopped() ? 1.0f : 0.0f;
    inputs[i++] = (float) processChannels.load();
    inputs[i++] = oversamplingExponent.load();
    inputs[i++] = lastAppliedMode.load();
    inputs[i++] = (float) numSamples;
    jassert (i == inputs.size());
    return inputs;
}

// The stages whose rest needs no comparison: each passes a block of +0 unchanged and keeps
// nothing that moves, but for ring positions the skip advances.
bool VorlaneAudioProcessor::stagesRest() const
{
    const bool weightRests = isOn (readRaw (slots.weightBypassed, 0.0f)) || weightStage.restsOnSilence();
    const bool balanceRests = isOn (readSlot (slots.balanceBypassed, 0.0f))
                           || (balanceAnalyser.passChangesNothing() && balanceAnalyser.delayHoldsOnlySilence());
    return ! isOn (readRaw (slots.truePeakAware, 0.0f)) && ! inputGainSmoother.isSmoothing() && ! outputGainSmoother.isSmoothing()
        && weightRests && balanceRests && oversampler->holdsOnlySilence() && dither.addsNothing()
        && mainLimiter.ringsHoldOnlySilence();
}

bool VorlaneAudioProcessor::chainRestsFor (const RestInputs& inputs) const
{
    return chainRest.resting && std::memcmp (inputs.data(), chainRest.inputs.data(), sizeof (RestInputs)) == 0
        && readoutHoldsDivisors();
}

// The readout's delay ring holding only the divisors the resting limiter gives: the last block
// through it then left them in the readout's buffer all through, and a skipped block writes none.
bool VorlaneAudioProcessor::readoutHoldsDivisors() const
{
    return gainReductionDelayLine.holdsOnly (0, chainRest.divisors[0]) && gainReductionDelayLine.holdsOnly (1, chainRest.divisors[1]);
}

// The readout's divisors the block leaves for the drive and the readout's delay: at rest
// the limiter gives the same ones every block, and the delay passes them on unchanged.
bool VorlaneAudioProcessor::divisorsHold (const float (&divisors)[2], int oversampledSamples) const
{
    for (int c = 0; c < 2; ++c)
    {
        // Bit for bit, in a loop that vectorises.
        const auto* d = gainReductionBuffer.getReadPointer (c);
        std::uint32_t expected, differing = 0;
        std::memcpy (&expected, &divisors[c], sizeof expected);
        for (int i = 0; i < oversampledSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, d + i, sizeof bits);
            differing |= bits ^ expected;
        }
        if (differing != 0)
            return false;
    }
    return true;
}

void VorlaneAudioProcessor::processChainObservingRest (juce::AudioBuffer<float>& buffer, const RestInputs& inputs)
{
    const auto countersBefore = mainLimiter.holdCounters();
    chainRest.before.clear();
    mainLimiter.addRestState (chainRest.before);

    processChain (buffer);

    chainRest.after.clear();
    mainLimiter.addRestState (chainRest.after);
    const auto moved = mainLimiter.holdCounters() - countersBefore;
    const int n = buffer.getNumSamples();
    const float divisors[2] { gainReductionBuffer.getSample (0, 0), gainReductionBuffer.getSample (1, 0) };
    chainRest.resting = channelsArePositiveZero (buffer) && chainRest.before == chainRest.after && stagesRest()
                     && mainLimiter.holdsHavePassed (countersBefore, moved)
                     && divisorsHold (divisors, (int) oversampler->getOversamplingFactor() * n);
    if (! chainRest.resting)
        return;
    chainRest.samples = n;
    chainRest.inputs = inputs;
    chainRest.counterSteps = moved;
    chainRest.divisors[0] = divisors[0];
    chainRest.divisors[1] = divisors[1];
}

// What processChain does to a block of +0 at rest: the block stays +0, the rings and
// counters move on, the drive readout takes the divisors the limiter would have given.
void VorlaneAudioProcessor::passRestingChain (int numSamples)
{
    const int channels = processChannels;
    const int oversampledSamples = (int) oversampler->getOversamplingFactor() * numSamples;
    if (! isOn (readRaw (slots.weightBypassed, 0.0f)))
        weightStage.advanceAtRest (channels, numSamples);
    if (! isOn (readSlot (slots.balanceBypassed, 0.0f)))
        balanceAnalyser.advanceDelayAtRest (channels, numSamples);
    const bool stopped = hostIsStopped();
    mainLimiter.hostStopped = stopped;
    mainLimiter.advanceAtRest (channels, oversampledSamples, chainRest.counterSteps);
    updateDriveReadout (oversampledSamples, stopped, chainRest.divisors);
}
