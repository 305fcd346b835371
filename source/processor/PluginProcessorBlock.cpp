/*
 * Processes the host's audio in pieces no longer than the prepared block size. A piece first goes
 * through housekeeping, which sanitises and fades the input, keeps a dry copy and brings the
 * modules up to date. It is then metered, run through the chain (or past it, when silent input
 * meets a chain at rest) and handed to the bypass and readout stage. In real time a change of
 * oversampling or latency is not applied on the spot: the input is faded out and a reconfiguration
 * requested. Offline, the block rebuilds the chain itself once enough silence has gone through.
 */
#include "PluginProcessor.h"

#include "dsp/BlockPeak.h"
#include "processor/ChainValues.h"

// Input and output must have the same width, so mono in with stereo out is refused; the chain
// works in place and has no step that adds a channel.
bool VorlaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const bool stereo = in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::stereo();
    const bool mono = in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::mono();
    return stereo || mono;
}

void VorlaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Leaves before any module, meter or fade request is touched, so their state is the same when
    // processing resumes.
    if (chainSuspended)
    {
        buffer.clear();
        return;
    }
    juce::ScopedNoDenormals noDenormals;
    // Output channels without a matching input may arrive holding arbitrary data and have to be
    // silenced.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Hosts may send more than they announced: process in pieces the chain was sized for.
    const int chunkSize = std::max (1, currentBlockSize.load());
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    // With a chunk size of 512, a buffer of 1200 samples is processed as 512, 512 and 176. Hold
    // counters that count blocks therefore count these pieces, not host callbacks.
    for (int start = 0; start < buffer.getNumSamples(); start += chunkSize)
    {
        const int length = std::min (chunkSize, buffer.getNumSamples() - start);
        // Refers to the host's memory instead of copying it, so whatever the chain writes lands
        // directly in the output.
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, start, length);
        if (buffer.hasBeenCleared())
            chunk.clear();
        processChunk (chunk);
    }
    // The loop makes no pass over an empty buffer; this call still lets parameter changes,
    // transport state and readouts move on.
    if (buffer.getNumSamples() == 0)
        processChunk (buffer);
}

void VorlaneAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    // Read before the parameters reach the modules, so a change in between is seen in the next block.
    const auto inputs = restInputs (buffer.getNumSamples());
    // On false the piece has already been silenced, and metering, chain and readouts are skipped
    // together.
    if (! handleHousekeeping (buffer))
        return;

    measureInput (buffer);
    assistant.process (juce::dsp::AudioBlock<const float> (buffer));

    // inputIsPositiveZero was taken before sanitising and fading, so the buffer is looked at
    // again: a muted or sanitised block may have become +0 since. An empty block does not count as
    // silent.
    const bool silent = skipChainAtRest && buffer.getNumSamples() > 0 && (inputIsPositiveZero || channelsArePositiveZero (buffer));
    const bool passing = silent && chainRestsFor (inputs);
    if (passing)
        passRestingChain (buffer.getNumSamples());
    else if (silent && stagesRest())
        processChainObservingRest (buffer, inputs);
    else
    {
        // Ordinary processing may change the modules' state, so an earlier finding that the chain
        // rests no longer holds.
        chainRest.resting = false;
        processChain (buffer);
    }

    // Runs whichever path was taken, because the dry delay, the meters and the crossfade have to
    // advance with the audio even when the chain was passed by.
    applyBypassMatchAndReadouts (buffer, passing);
}

// Weight, width and balance run at the host rate, ahead of the oversampled limiter and saturator,
// so the limiter sees their level changes. Dither comes last, since a gain applied after it would
// scale its noise too.
void VorlaneAudioProcessor::processChain (juce::AudioBuffer<float>& buffer)
{
    if (! isOn (readRaw (slots.weightBypassed, 0.0f)))
        weightStage.process (juce::dsp::AudioBlock<float> (buffer));
    applyWidth (buffer);
    applyBalance (buffer);
    processOversampled (buffer);

    juce::dsp::AudioBlock<float> block (buffer);
    safetyClipper.process (block, 1.0f);

    applyTruePeakLimiter (buffer);
    applyOutputGain (buffer);
    dither.process (juce::dsp::AudioBlock<float> (buffer));
}

// Order matters here. Sanitising precedes the dry copy, so the bypassed signal gets it as well;
// the fades precede both the copy and the silence count, so dry and processed audio fade together
// and a muted input counts as silence.
bool VorlaneAudioProcessor::handleHousekeeping (juce::AudioBuffer<float>& buffer)
{
    processChannels = buffer.getNumChannels() >= 2 ? 2 : 1;
    // The chain must match the channel count, both oversamplers must exist, and the block must fit
    // in dryBuffer, or the copy below would run past its end.
    if ((juce::uint32) processChannels.load() != baseSpec.numChannels || oversampler == nullptr
        || ! truePeakOversampler.isPrepared() || buffer.getNumSamples() > dryBuffer.getNumSamples())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return false;
    }

    // +0 from the host, the common silence, needs no sanitising and no further look.
    inputIsPositiveZero = buffer.getNumSamples() > 0 && channelsArePositiveZero (buffer);
    if (! inputIsPositiveZero)
        sanitiseInput (buffer);
    // The count from before this block is what matters for draining: silence that is only now
    // arriving has not yet pushed anything out of the chain.
    const int silentBeforeBlock = silentInputSamples;
    applyInputFades (buffer);
    countSilentInput (buffer);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, buffer.getNumSamples());

    refreshLimiterMode();
    handleOversamplingChange (silentBeforeBlock);
    // Comes after a possible offline rebuild, so the new modules receive their parameters before
    // they process this block.
    linkParametersToModules();
    handleLatencyChange();
    return true;
}

void VorlaneAudioProcessor::sanitiseInput (juce::AudioBuffer<float>& buffer)
{
    // One NaN or infinity would otherwise stay in the filter and envelope states for good,
    // and denormals would pass the dry path untouched.
    if (buffer.hasBeenCleared())
        return;
    // A select over the magnitude, so the loop goes eight samples at a time:
    // NaN fails both comparisons, infinity the second.
    constexpr auto smallest = std::numeric_limits<float>::min();
    constexpr auto largest = std::numeric_limits<float>::max();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            // Zero fails the first comparison too, so -0 comes out as +0. A denormal such as 1e-40
            // lies below the smallest normal float, about 1.18e-38, and also becomes +0.
            samples[i] = magnitude >= smallest && magnitude <= largest ? samples[i] : 0.0f;
        }
    }
}

// Gives the number of blocks in three seconds, during which the match gain estimate is held: at
// 48000 Hz and 512 samples, 144000 / 512 is cut to 281. With match gain off, the hold already in
// place is returned unchanged.
int VorlaneAudioProcessor::matchGainHoldAfterChange() const
{
    if (! isOn (readSlot (slots.matchGainButton, 0.0f)))
        return matchGainHoldBlocks;
    const double rate = currentSampleRate.load();
    const int block = currentBlockSize.load();
    return rate > 0 && block > 0 ? (int) (3.0 * rate / block) : 128;
}

void VorlaneAudioProcessor::applyInputFades (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const bool canScale = buffer.getNumChannels() > 0 && ! buffer.hasBeenCleared();
    // A fade-in starts from silence anyway; muting first would only add a silent block.
    if (inputMuted && canScale && ! fadeInRequested)
        buffer.applyGain (0.0f);
    // Reading and clearing the flag in one step serves a request once, even if another thread sets
    // it meanwhile. The ramp covers this block; inputMuted then keeps later blocks at zero.
    if (fadeOutRequested.exchange (false))
    {
        if (canScale && n > 0)
            buffer.applyGainRamp (0, n, 1.0f, 0.0f);
        inputMuted = true;
    }
    // If both requests are pending, both ramps are multiplied into the block and the input ends up
    // unmuted.
    if (fadeInRequested.exchange (false))
    {
        if (canScale && n > 0)
            buffer.applyGainRamp (0, n, 0.0f, 1.0f);
        inputMuted = false;
    }
}

void VorlaneAudioProcessor::countSilentInput (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const bool silent = buffer.hasBeenCleared() || inputIsPositiveZero || buffer.getMagnitude (0, n) == 0.0f;
    // Counts consecutive silent samples; one audible block sets it back to 0. The cap at
    // drainedChain keeps the sum from growing without limit during long silence.
    silentInputSamples = silent ? std::min (drainedChain, silentInputSamples + n) : 0;
}

void VorlaneAudioProcessor::refreshLimiterMode()
{
    const int mode = currentModeIndex();
    // Loaded state may bring other values with the same mode number, so the mode's parameters are
    // set again without comparing modes.
    if (stateJustLoaded.exchange (false))
    {
        chainRest.resting = false;
        setModeParameters();
        lastAppliedMode = (float) mode;
    }
    else if (mode != (int) lastAppliedMode.load())
    {
        lastAppliedMode = (float) mode;
        driveMeterState[0] = 0.0f;
        driveMeterState[1] = 0.0f;
        setModeParameters();
    }
}

void VorlaneAudioProcessor::handleOversamplingChange (int silentBeforeBlock)
{
    // The first block to notice a new setting marks it as pending. In real time that block also
    // starts the fade and requests the rebuild, and later blocks leave it alone; offline, each
    // block comes back to see whether the chain has drained.
    if (! oversamplingChangePending)
    {
        if (oversamplingExponentFromParameter() == exponentOf (oversamplingExponent))
            return;
        matchGainHoldBlocks = matchGainHoldAfterChange();
        oversamplingChangePending = true;
        if (! isNonRealtime())
        {
            fadeOutBeforeReconfiguring();
            requestReconfiguration();
            return;
        }
    }
    if (isNonRealtime())
        finishOfflineOversamplingChange (silentBeforeBlock);
}

// Offline the block rebuilds the chain itself, but as the timer does: only once the
// faded-out input has drained from the old chain, so the rebuild happens in silence.
void VorlaneAudioProcessor::finishOfflineOversamplingChange (int silentBeforeBlock)
{
    if (! chainHasDrained (silentBeforeBlock))
    {
        fadeOutBeforeReconfiguring();
        return;
    }

    const juce::ScopedLock rebuilding (rebuildLock);
    // Tested while the lock is held: if the flag has been cleared by then, the change has been
    // dealt with and a second rebuild would be wasted.
    if (! oversamplingChangePending.exchange (false))
        return;
    // The parameter may have moved again, even back, while the chain drained.
    const int e = oversamplingExponentFromParameter();
    if (e != exponentOf (oversamplingExponent))
    {
        rebuildChain (e);
        reportLatency (getProcessingLatencyInSamples());
    }
    // This block's fades have already been applied, so the fade-in begins with the next one.
    if (inputMuted)
        fadeInRequested = true;
}

// Offline the new latency is reported at once. In real time it goes through the fade and a
// reconfiguration, and the request is repeated for as long as the two figures differ.
void VorlaneAudioProcessor::handleLatencyChange()
{
    const int latency = getProcessingLatencyInSamples();
    if (latency == getLatencySamples())
        return;
    if (isNonRealtime())
    {
        reportLatency (latency);
        return;
    }
    latencyChangePending = true;
    fadeOutBeforeReconfiguring();
    requestReconfiguration();
}

void VorlaneAudioProcessor::fadeOutBeforeReconfiguring()
{
    // Without this test a repeated call would queue another fade-out for input that is already
    // muted or about to be.
    if (! inputMuted && ! fadeOutRequested)
        fadeOutRequested = true;
}

void VorlaneAudioProcessor::measureInput (const juce::AudioBuffer<float>& buffer)
{
    const bool silent = buffer.hasBeenCleared() || inputIsPositiveZero;
    const float left = silent ? -100.0f : peakDecibels (buffer, 0);
    // A mono input shows its one channel on both meters.
    const float right = silent ? -100.0f : (buffer.getNumChannels() < 2 ? left : peakDecibels (buffer, 1));
    raiseTo (levelMeterPeakDb[0], left);
    raiseTo (levelMeterPeakDb[1], right);
    if (inputIsPositiveZero)
        inputLoudnessMeter.copySilence (buffer.getNumSamples());
    else
        inputLoudnessMeter.copyToBuffer (juce::dsp::AudioBlock<const float> (buffer));
}

void VorlaneAudioProcessor::applyWidth (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0)
        return;
    // A width of 10 gives 4.392 dB of side gain, a factor of about 1.66; a width of 0 gives 1, the
    // same as bypass.
    const float sideGain = isOn (readRaw (slots.widthBypassed, 0.0f)) ? 1.0f
                                                                         : decibelsToGain (readSlot (slots.width, 0.0f) * 4.392f / 10.0f);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Scaling the side leaves the sum of the channels unchanged. With left 1, right 0 and a
        // side gain of 2, mid is 0.5 and side 1, giving 1.5 and -0.5, which still add up to 1.
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (left[i] - right[i]) * sideGain;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}

void VorlaneAudioProcessor::applyBalance (juce::AudioBuffer<float>& buffer)
{
    if (isOn (readSlot (slots.balanceBypassed, 0.0f)))
        return;
    juce::dsp::AudioBlock<float> block (buffer);
    if (balanceAnalyser.passChangesNothing())
    {
        balanceAnalyser.delayOnly (block);
        return;
    }
    // The steps hand their results on through the analyser itself: the measuring steps take no
    // audio, so they depend on filterBands having run, and equalise has to come last.
    balanceAnalyser.numSamples = buffer.getNumSamples();
    balanceAnalyser.setParams();
    balanceAnalyser.filterBands (block);
    balanceAnalyser.measureRMS();
    balanceAnalyser.calculateCV();
    balanceAnalyser.equalise (block);
}

void VorlaneAudioProcessor::processOversampled (juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> hostBlock (buffer);
    // The returned block lies in the oversampler's own memory. Work on it reaches the host buffer
    // only through processSamplesDown at the end.
    auto block = oversampler->processSamplesUp (hostBlock);
    const int N = (int) block.getNumSamples();

    const float inputTarget = decibelsToGain (readSlot (slots.threshold, 0.0f));
    if (! juce::approximatelyEqual (inputTarget, inputGainSmoother.getTargetValue()))
        inputGainSmoother.setTargetValue (inputTarget);
    // One gain value is drawn per oversampled sample and shared by the channels. Drawing one per
    // channel would run the ramp faster and give the channels different gains.
    if (inputGainSmoother.isSmoothing())
        for (int i = 0; i < N; ++i)
        {
            const float gain = inputGainSmoother.getNextValue();
            for (size_t c = 0; c < block.getNumChannels(); ++c)
                block.getChannelPointer (c)[i] *= gain;
        }
    else
        block.multiplyBy (inputGainSmoother.getTargetValue());

    const bool stopped = hostIsStopped();
    mainLimiter.hostStopped = stopped;
    mainLimiter.process (block, &gainReductionBuffer);
    // Has to follow the limiter, whose drive and divisors from this block it reads.
    updateDriveReadout (N, stopped);

    // A setting of 40 becomes an amount of 1.01, and 20 becomes 0.505.
    if (! isOn (readRaw (slots.softSatBypassed, 0.0f)))
        softSaturator.process (block, readSlot (slots.softSat, 0.0f) * 1.01f / 40.0f);

    oversampler->processSamplesDown (hostBlock);
}

// driveMeterState[0] holds a quickly rising, slowly falling surplus from gain reduction, and
// driveMeterState[1] the smoothed level that is shown. heldDivisors, when given, supplies one
// divisor per channel in place of the limiter's buffer.
void VorlaneAudioProcessor::updateDriveReadout (int oversampledSamples, bool hostStopped, const float* heldDivisors)
{
    const float D = mainLimiter.drive;
    const bool bypassed = isAboveHalf (readRaw (slots.globalBypassed, 0.0f));
    const int mode = (int) lastAppliedMode.load();
    const double rate = oversampledSpec.sampleRate;
    const double t = oversampledSamples > 0 && rate > 0 ? oversampledSamples / rate : 0.0;
    // Scaling by elapsed time makes the fall independent of block size: 512 samples at 48000 Hz
    // are 10.7 ms, so a tau of 0.65 s keeps about 0.984 of the value.
    const auto decay = [t] (double tau) { return t > 0.0 ? (float) std::exp (-t / tau) : 0.0f; };

    if (mode >= 3)
    {
        driveLevel = bypassed ? 0.0f : D;
        driveMeterState[0] = 0.0f;
        return;
    }
    if (bypassed)
    {
        driveMeterState[0] = 0.0f;
        driveMeterState[1] = juce::jlimit (0.0f, 1000.0f, driveMeterState[1] * decay (0.65));
        driveLevel = driveMeterState[1].load();
        return;
    }

    float total = 0.0f;
    if (hostStopped)
    {
        driveMeterState[0] = driveMeterState[0] * decay (0.65);
        total = std::min (1000.0f, D + driveMeterState[0]);
    }
    else
    {
        // The decibels of the largest divisor: one logarithm per block instead of one per sample.
        float largest = 0.0f;
        for (int c = 0; c < 2; ++c)
            largest = std::max (largest, heldDivisors != nullptr && oversampledSamples > 0
                                             ? BlockPeak::largestAbove (heldDivisors + c, 1, 0.000001f)
                                             : BlockPeak::largestAbove (gainReductionBuffer.getReadPointer (c), oversampledSamples, 0.000001f));
        const float P = largest > 0.0f ? std::max (0.0f, std::max (-100.0f, 20.0f * std::log10 (largest))) : 0.0f;
        float w = 0.0f;
        if (P > 2.0f)
        {
            // Eases the surplus in between 2 and 4 dB of reduction. For P = 3, u and s are both
            // 0.5; with r = 1, f is 1, and in mode 1 w = 0.9 * 1 * 0.5 * (88 + 14) = 45.9.
            const float u = juce::jlimit (0.0f, 1.0f, (P - 2.0f) / 2.0f);
            const float s = u * u * (3.0f - 2.0f * u);
            float r = readSlot (slots.release, 2.0f);
            // A release that is not finite falls back to 2, since NaN would otherwise stay in the
            // meter state.
            r = juce::jlimit (0.0f, 10.0f, std::isfinite (r) ? r : 2.0f);
            // Shorter releases weigh more, up to a limit: at r = 0 the power is about 10.6, is cut
            // to 7, and f becomes 4.
            const float f = 0.5f + 0.5f * std::min (7.0f, std::pow (1.35f / (r + 0.35f), 1.75f));
            const float k = mode <= 0 ? 0.8f : (mode == 1 ? 0.9f : 1.0f);
            w = k * f * s * (88.0f * (P - 2.0f) + 14.0f);
        }
        const float accumulated = driveMeterState[0];
        const float next = accumulated < w ? w : w + (accumulated - w) * decay (0.5);
        const float a = std::min (1000.0f, next);
        total = D + a;
        // Scales the surplus down with the total, so it does not take long to fall back from
        // overload. With D = 200 and a = 1000 the state becomes 1000 * 1000 / 1200, about 833.
        driveMeterState[0] = total > 1000.0f ? 1000.0f * a / total : a;
    }

    const float target = 0.375f * std::min (total, 1000.0f);
    // The shown level rises with a time constant of 0.2 s and falls with 0.65 s.
    const float q = driveMeterState[1] < target ? decay (0.2) : decay (0.65);
    driveMeterState[1] = juce::jlimit (0.0f, 1000.0f, (1.0f - q) * target + q * driveMeterState[1]);
    driveLevel = driveMeterState[1].load();
}

void VorlaneAudioProcessor::applyTruePeakLimiter (juce::AudioBuffer<float>& buffer)
{
    if (! isOn (readRaw (slots.truePeakAware, 0.0f)))
        return;
    // A NaN could lodge in the limiter's running state and outlast this block, so it is replaced
    // by a value near -140 dB.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::isnan (samples[i]))
                samples[i] = 0.0000001f;
    }
    juce::dsp::AudioBlock<float> block (buffer);
    truePeakLimiter.process (block);
}

void VorlaneAudioProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer)
{
    const float target = decibelsToGain (readRaw (slots.output, 0.0f));
    if (! juce::approximatelyEqual (target, outputGainSmoother.getTargetValue()))
        outputGainSmoother.setTargetValue (target);
    // With the ramp finished, one gain serves the whole block, and a gain of exactly 1 leaves the
    // samples untouched.
    if (! outputGainSmoother.isSmoothing())
    {
        if (target != 1.0f)
            buffer.applyGain (target);
        return;
    }
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float gain = outputGainSmoother.getNextValue();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.getWritePointer (c)[i] *= gain;
    }
}

// A host that offers no play head or no position counts as running, so meters and match gain still
// work there.
bool VorlaneAudioProcessor::hostIsStopped()
{
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            return ! position->getIsPlaying();
    return false;
}
