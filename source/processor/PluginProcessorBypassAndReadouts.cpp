/*
 * Finishes a processed block: it delays the dry copy, blends it with the level-matched chain
 * output and publishes the loudness, peak and gain reduction readouts. Transport state comes
 * first, since it decides whether the match gain may learn from this block; estimate, target and
 * mix then follow in that order. Output loudness is taken before match gain and crossfade, so the
 * estimate does not react to its own correction, while output peaks and true peak are taken from
 * the finished mix. bypassCrossfadeState is 0 for processed, 1 for fading to dry, 2 for dry and 3
 * for fading back.
 */
#include "PluginProcessor.h"

#include "dsp/BlockPeak.h"
#include "processor/ChainValues.h"

void VorlaneAudioProcessor::resetReadouts()
{
    driveMeterState[0] = 0.0f;
    driveMeterState[1] = 0.0f;
    driveLevel = 0.0f;
    // The meters are told to reset through a flag, while the published figures are overwritten
    // here at once, so old readings vanish without waiting for the meters.
    outputLoudnessMeter.resetRequested = true;
    inputLoudnessMeter.resetRequested = true;
    inputShortTermLoudness = -300.0f;
    outputShortTermLoudness = -30.0f;
    outputIntegratedLoudness = -300.0f;
    truePeakMaxDb = -100.0f;
    truePeakMaxLinear = 0.0f;
    assistant.midMeter.resetRequested = true;
    assistant.sideMeter.resetRequested = true;
    assistant.midLoudness = -300.0f;
    assistant.sideLoudness = -300.0f;
}

bool VorlaneAudioProcessor::isBypassed() const
{
    return isAboveHalf (readRaw (slots.globalBypassed, 0.0f));
}

bool VorlaneAudioProcessor::matchGainIsOn() const
{
    return isOn (readSlot (slots.matchGainButton, 0.0f));
}

// Prefers the gain in use, then the saved one, then 1. The result lies between 0.000001 and 1, so
// its reciprocal stays finite and match gain can only lower the level.
float VorlaneAudioProcessor::matchGainStartValue() const
{
    if (! matchGainIsOn())
        return 1.0f;
    float g = matchGainSmoother.getCurrentValue() > 0.0f ? matchGainSmoother.getCurrentValue()
                                                          : (savedMatchGain > 0.0f ? savedMatchGain : 1.0f);
    return g < 0.000001f ? 0.000001f : std::min (1.0f, g);
}

void VorlaneAudioProcessor::prepareBypassAndMatchGain (double sampleRate)
{
    // Read before the reset below, which puts the smoother at its target and would lose the value
    // of a ramp in progress.
    const float g = matchGainStartValue();
    // At 48000 Hz this ramp takes 3840 samples, and the bypass crossfade 720.
    matchGainSmoother.reset ((int) std::floor (0.08 * sampleRate));
    matchGainSmoother.setCurrentAndTargetValue (g);
    bypassCrossfadeSmoother.reset ((int) std::floor (0.015 * sampleRate));

    const bool bypassed = isBypassed();
    lastBypassed = bypassed;
    // Starts in a settled state, dry or processed, so preparing does not set off a crossfade.
    bypassCrossfadeState = bypassed ? 2 : 0;
    bypassCrossfadeSmoother.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);

    savedMatchGain = g;
    crossfadeHoldBlocks = 0;
    // The estimate is the reciprocal of the gain: continuing from a gain of 0.5 means an estimate
    // of 2, from which the next target is 0.5 again. Without this the level would jump after
    // preparing.
    if (! matchGainIsOn())
        matchGainHoldBlocks = 0;
    else if (g > 0.0f)
        matchGainEstimate = 1.0f / g;
    // Makes the first running block count as a fresh start, which brings a new hold in
    // followTransport.
    metersWereLive = false;
    lastBypassedForTruePeak = bypassed;
}

void VorlaneAudioProcessor::applyBypassMatchAndReadouts (juce::AudioBuffer<float>& buffer, bool chainPassed)
{
    const bool bypassed = isBypassed();
    const bool matchOn = matchGainIsOn();
    if (bypassed != lastBypassed)
    {
        lastBypassed = bypassed;
        // The gain of this moment is frozen for the crossfade, so the processed signal does not
        // change level while it is being blended.
        savedMatchGain = std::max (matchGainSmoother.getCurrentValue(), 0.0f);
        if (! matchOn)
            savedMatchGain = 1.0f;
        matchGainSmoother.setCurrentAndTargetValue (savedMatchGain);
        bypassCrossfadeSmoother.setTargetValue (bypassed ? 1.0f : 0.0f);
        bypassCrossfadeState = bypassed ? 1 : 3;
    }
    // The maximum belongs to either the processed or the dry signal, so it starts again when the
    // listener switches.
    if (bypassed != lastBypassedForTruePeak)
    {
        truePeakMaxDb = -100.0f;
        truePeakMaxLinear = 0.0f;
    }
    lastBypassedForTruePeak = bypassed;

    // Past a resting chain the dry copy is the block's +0 input.
    if (chainPassed && dryDelayLine.holdsOnlySilence())
        dryDelayLine.advanceSilence (buffer.getNumChannels(), buffer.getNumSamples());
    else
    {
        // dryBuffer may be longer than this block. The view limits the delay to the block's own
        // samples; stale ones behind them would otherwise be pushed into the line.
        juce::dsp::AudioBlock<float> dryBlock (dryBuffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                               (size_t) buffer.getNumSamples());
        juce::dsp::ProcessContextReplacing<float> dryContext (dryBlock);
        dryDelayLine.process (dryContext);
    }

    // A resting chain passes its +0 input on.
    if (chainPassed)
        outputLoudnessMeter.copySilence (buffer.getNumSamples());
    else
        outputLoudnessMeter.copyToBuffer (juce::dsp::AudioBlock<const float> (buffer));
    const bool running = followTransport();
    if (crossfadeHoldBlocks > 0)
        --crossfadeHoldBlocks;

    // The estimate learns only from settled, processed audio: the transport runs, no hold is
    // pending, and the chain is neither bypassed nor being faded.
    const bool canUpdate = running && matchGainHoldBlocks == 0 && ! bypassed && crossfadeHoldBlocks == 0
                        && bypassCrossfadeState != 1 && bypassCrossfadeState != 3;
    updateMatchGainEstimate (canUpdate);
    updateMatchGainTarget (canUpdate, running);
    mixWithDry (buffer);

    // Checked after the mix, which advances the ramp, so a crossfade that ends in this block is
    // closed in this block. State 1 becomes 2 and state 3 becomes 0.
    if ((bypassCrossfadeState == 1 || bypassCrossfadeState == 3) && ! bypassCrossfadeSmoother.isSmoothing())
    {
        if (bypassCrossfadeState == 3)
        {
            const double rate = currentSampleRate.load();
            const int block = currentBlockSize.load();
            // After returning from bypass the estimate waits another 0.12 s: at 48000 Hz and 512
            // samples, 11 blocks.
            crossfadeHoldBlocks = rate > 0 && block > 0 ? (int) (0.12 * rate / block) : 4;
        }
        bypassCrossfadeState = bypassCrossfadeState == 3 ? 0 : 2;
    }

    const bool positiveZero = channelsArePositiveZero (buffer);
    publishOutputPeaks (buffer, positiveZero);
    publishGainReduction (buffer.getNumChannels(), buffer.getNumSamples(), chainPassed);
    publishTruePeak (buffer, running, positiveZero);
}

bool VorlaneAudioProcessor::followTransport()
{
    // While stopped, the readouts are reset with each block and the match gain hold does not count
    // down.
    if (hostIsStopped())
    {
        hostTransportRunning = false;
        resetReadouts();
        metersWereLive = false;
        return false;
    }
    hostTransportRunning = true;
    inputShortTermLoudness = inputLoudnessMeter.shortTermLoudness.load();
    outputShortTermLoudness = outputLoudnessMeter.shortTermLoudness.load();
    // Kept current so what is reported after the assistant's run is the output's loudness, not a placeholder.
    outputIntegratedLoudness = outputLoudnessMeter.integratedLoudness.load();
    if (! metersWereLive)
    {
        const double rate = currentSampleRate.load();
        const int block = currentBlockSize.load();
        // Short-term loudness needs time to fill after a start, so the estimate waits 0.22 s, 20
        // blocks at 48000 Hz and 512 samples. Taking the larger value keeps a longer hold, such as
        // the one after an oversampling change.
        matchGainHoldBlocks = std::max (matchGainHoldBlocks, rate > 0 && block > 0 ? (int) (0.22 * rate / block) : 8);
    }
    metersWereLive = true;
    if (matchGainHoldBlocks > 0)
        --matchGainHoldBlocks;
    return true;
}

void VorlaneAudioProcessor::updateMatchGainEstimate (bool canUpdate)
{
    const float input = inputShortTermLoudness.load();
    const float output = outputShortTermLoudness.load();
    // Values at or below -100 stand for no usable measurement, including the -300 set on reset.
    if (! canUpdate || input <= -100.0f || output <= -100.0f)
        return;
    const float d = output - input;
    const float r = d > -100.0f ? std::pow (10.0f, d / 20.0f) : 0.0f;
    // Follows a louder output faster than a quieter one, which pulls the gain down quickly and
    // lets it recover gently. From 1 towards 2 the estimate reaches 1.97 in one block; from 2
    // towards 1 it reaches 1.45.
    matchGainEstimate = r > matchGainEstimate ? 0.97f * r + 0.03f * matchGainEstimate
                                              : 0.55f * r + 0.45f * matchGainEstimate;
}

void VorlaneAudioProcessor::updateMatchGainTarget (bool canUpdate, bool running)
{
    if (isBypassed())
    {
        matchGainSmoother.setCurrentAndTargetValue (savedMatchGain);
        return;
    }
    // An estimate of 2 gives a gain of 0.5; an estimate below 1 gives 1, so a quieter output is
    // not boosted.
    const float target = matchGainIsOn() ? 1.0f / std::max (1.0f, matchGainEstimate) : 1.0f;
    // During a hold with the transport running, none of these branches applies, and a ramp already
    // under way goes on to its earlier target. Stopping freezes it where it stands.
    if (canUpdate)
    {
        matchGainSmoother.setTargetValue (target);
        savedMatchGain = target;
    }
    else if (bypassCrossfadeState == 1 || bypassCrossfadeState == 3)
        matchGainSmoother.setCurrentAndTargetValue (savedMatchGain);
    else if (! running)
        matchGainSmoother.setCurrentAndTargetValue (matchGainSmoother.getCurrentValue());
}

// Match gain acts on the processed share alone. With output 0.8, gain 0.5, dry 0.4 and a dry share
// of 0.25, the sample is 0.8 * 0.5 * 0.75 + 0.4 * 0.25 = 0.4.
void VorlaneAudioProcessor::mixWithDry (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    if (! matchGainSmoother.isSmoothing() && ! bypassCrossfadeSmoother.isSmoothing())
    {
        // The same sum with both ramps at rest, a channel at a time.
        const float g = matchGainSmoother.getTargetValue();
        const float dryShare = bypassCrossfadeSmoother.getTargetValue();
        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* dry = dryBuffer.getReadPointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                out[i] = out[i] * g * (1.0f - dryShare) + dry[i] * dryShare;
        }
        return;
    }
    // Samples form the outer loop so that both ramps advance once per sample and the channels get
    // equal values.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float g = matchGainSmoother.getNextValue();
        const float dryShare = bypassCrossfadeSmoother.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            out[i] = out[i] * g * (1.0f - dryShare) + dryBuffer.getSample (c, i) * dryShare;
        }
    }
}

void VorlaneAudioProcessor::publishOutputPeaks (const juce::AudioBuffer<float>& buffer, bool positiveZero)
{
    const float left = positiveZero ? gainToDecibels (0.0f) : peakDecibels (buffer, 0);
    const float right = positiveZero ? left : (buffer.getNumChannels() > 1 ? peakDecibels (buffer, 1) : left);
    raiseTo (levelMeterPeakDb[2], left);
    raiseTo (levelMeterPeakDb[3], right);
}

// The readout's divisors wait as long as the oversampler delays the audio, in oversampled samples.
int VorlaneAudioProcessor::gainReductionDelaySamples() const
{
    if (oversampler == nullptr)
        return 0;
    // At fourfold oversampling a latency of 60 host samples becomes 240. The limit keeps the
    // result within maxGainReductionDelaySamples.
    return juce::jlimit (0, maxGainReductionDelaySamples,
                         juce::roundToInt ((double) oversampler->getOversamplingFactor() * oversampler->getLatencyInSamples()));
}

void VorlaneAudioProcessor::publishGainReduction (int hostChannels, int hostSamples, bool chainPassed)
{
    // The oversampler exists here, as housekeeping turns the block away without one.
    const int N = (int) oversampler->getOversamplingFactor() * hostSamples;
    gainReductionDelayLine.setDelay ((float) gainReductionDelaySamples());
    // Past a resting chain the buffer holds the divisors all through, and so does the delay's ring.
    const bool held = chainPassed && readoutHoldsDivisors();
    if (held)
        gainReductionDelayLine.advanceSilence (2, N);
    else
        for (int c = 0; c < 2; ++c)
            gainReductionDelayLine.process (c, gainReductionBuffer.getWritePointer (c), N);

    const int exponent = exponentOf (oversamplingExponent);
    // The window is scaled with the oversampling, so it spans about 100000 host samples at any
    // factor. Clearing before this block is added lets its peak open the new window.
    if (gainReductionWindowSamples >= 100000 * (1 << exponent))
    {
        maxGainReductionDb = 0.0f;
        gainReductionWindowSamples = 0;
    }
    gainReductionWindowSamples += N;

    // An empty block has no divisor to measure and reports -1, the floor also used below.
    if (N <= 0)
    {
        raiseTo (gainReductionPeakDb[0], -1.0f);
        raiseTo (gainReductionPeakDb[1], -1.0f);
        return;
    }
    // Decibels grow with the divisor, so the block's largest divisor gives the block's peak.
    float largest[2] { 0.0f, 0.0f };
    for (int c = 0; c < std::min (2, hostChannels); ++c)
        largest[c] = held ? BlockPeak::largestAbove (&chainRest.divisors[c], 1, 0.0f)
                          : BlockPeak::largestAbove (gainReductionBuffer.getReadPointer (c), N, 0.0f);
    const float g0 = gainToDecibels (largest[0]);
    // Mono repeats the first channel, whose partner was not measured.
    const float g1 = hostChannels > 1 ? gainToDecibels (largest[1]) : g0;
    if (std::max (g0, g1) > maxGainReductionDb.load())
        maxGainReductionDb = std::max (g0, g1);
    raiseTo (gainReductionPeakDb[0], std::max (-1.0f, g0));
    raiseTo (gainReductionPeakDb[1], std::max (-1.0f, g1));
}

void VorlaneAudioProcessor::publishTruePeak (const juce::AudioBuffer<float>& buffer, bool running, bool positiveZero)
{
    float peak = 0.0f;
    // +0 into a history of +0 comes out +0 and leaves the history as it was, so it is looked at once.
    truePeakHistorySilent = positiveZero && (truePeakHistorySilent || truePeakOversampler.holdsOnlySilence());
    if (! truePeakHistorySilent)
    {
        // Runs while the transport is stopped as well, so the filter history is continuous when
        // playback starts.
        auto upsampled = truePeakOversampler.process (juce::dsp::AudioBlock<const float> (buffer));
        for (size_t c = 0; c < std::min<size_t> (2, upsampled.getNumChannels()); ++c)
            peak = std::max (peak, BlockPeak::largestMagnitude (upsampled.getChannelPointer (c), (int) upsampled.getNumSamples()));
    }

    if (running)
    {
        // The maximum is kept as a linear value and converted afterwards; a silent block leaves
        // peak at 0 and so cannot change it.
        truePeakMaxLinear = std::max (truePeakMaxLinear.load(), peak);
        truePeakMaxDb = gainToDecibels (truePeakMaxLinear);
    }
    else
    {
        truePeakMaxDb = -100.0f;
        truePeakMaxLinear = 0.0f;
    }
}
