#include "PluginProcessor.h"

#include <sodium.h>

#include "presets/PresetManagerOstrel.h"
#include "processor/ChainValues.h"
#include "processor/OversamplerFactory.h"

int VorlaneAudioProcessor::oversamplingExponentFromParameter() const
{
    if (maxOversamplingOffline && isNonRealtime())
        return 5;
    return juce::jlimit (0, 5, juce::roundToInt (readRaw (slots.oversampling, 0.0f)));
}

void VorlaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::Logger::writeToLog ("prepareToPlay called");
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    hasBeenPrepared = true;
    processChannels = getTotalNumOutputChannels() >= 2 ? 2 : 1;

    const int n = oversamplingExponentFromParameter();
    oversamplingExponent = (float) n;
    const int factor = 1 << n;
    oversampledSpec = { sampleRate * factor, (juce::uint32) (samplesPerBlock * factor), (juce::uint32) processChannels.load() };
    baseSpec = { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) processChannels.load() };

    const int gainRampSteps = (int) std::floor (0.02 * sampleRate);
    for (auto* smoother : { &inputGainSmoother, &outputGainSmoother })
    {
        smoother->reset (gainRampSteps);
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
    }

    prepareBypassAndMatchGain (sampleRate);

    for (auto* meter : { &outputLoudnessMeter, &inputLoudnessMeter })
        if (! meter->isThreadRunning())
            meter->startThread();

    {
        const juce::ScopedLock rebuilding (rebuildLock);
        // The modules are prepared for the mode, and its look-ahead counts in the latency: applied by the
        // first block instead, a real-time start would begin with a latency change that mutes it until
        // the message thread has told the host.
        refreshLimiterMode();
        linkParametersToModules();
        setBuffers (samplesPerBlock * factor, sampleRate * factor, processChannels);
        setOversampling ((float) n);
        linkParametersToModules();
        reportLatency (getProcessingLatencyInSamples());
        silentInputSamples = drainedChain;
    }
    // A host feeds blocks once this returns, back to back if it likes, and may not let the message
    // thread's resume timer come first: the chain is ready, so the start-up suspension ends here.
    if (startUpSuspension.exchange (false))
        resumeChainWithFadeIn();

    for (const auto& folder : PresetManagerOstrel::getPresetSubfolders())
        juce::Logger::writeToLog ("Preset subfolder: " + folder.getFullPathName());

    if (sodium_init() < 0)
        juce::Logger::writeToLog ("libsodium failed");
    else
        juce::Logger::writeToLog ("libsodium version: " + juce::String (sodium_version_string()));
}

void VorlaneAudioProcessor::releaseResources() {}

void VorlaneAudioProcessor::setBuffers (double oversampledBlockSize, double oversampledSampleRate, int channels)
{
    oversampledSpec = { oversampledSampleRate, (juce::uint32) oversampledBlockSize, (juce::uint32) channels };
    baseSpec.numChannels = (juce::uint32) channels;

    const double hostRate = currentSampleRate.load();
    const int hostBlock = std::max (1, currentBlockSize.load());
    balanceAnalyser.setContext ((int) hostRate, channels, hostBlock);

    mainLimiter.setContext (oversampledSpec, false);
    truePeakLimiter.setContext (baseSpec, true);
    weightStage.prepare (hostRate, hostBlock, channels);
    dither.prepare (hostRate, hostBlock, channels);

    outputLoudnessMeter.prepare (hostRate, channels, hostBlock);
    inputLoudnessMeter.prepare (hostRate, channels, hostBlock);

    mainLimiter.reset();
    truePeakLimiter.reset();

    const int oversampledBlock = std::max (1, (int) oversampledBlockSize);
    if (gainReductionBuffer.getNumChannels() != 3 || gainReductionBuffer.getNumSamples() != oversampledBlock)
        gainReductionBuffer.setSize (3, oversampledBlock);
    gainReductionBuffer.clear();
    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != hostBlock)
        dryBuffer.setSize (channels, hostBlock);
    dryBuffer.clear();

    dryDelayLine.prepare (baseSpec);
    dryDelayLine.reset();

    // The chain starts over; its rest is taken again, in copies sized here, off the audio thread.
    chainRest.resting = false;
    for (auto* state : { &chainRest.before, &chainRest.after })
    {
        state->clear();
        mainLimiter.addRestState (*state);
    }
}

void VorlaneAudioProcessor::setOversampling (float exponent)
{
    juce::Logger::writeToLog ("setOversampling called with: " + juce::String (exponent));
    const int channels = processChannels >= 2 ? 2 : 1;
    const auto blockSize = (size_t) std::max (1, currentBlockSize.load());

    oversampler = std::make_unique<HalfBandOversampler> (channels, halfBandStageDesigns (exponentOf (exponent), false), true);
    oversampler->initProcessing (blockSize);

    // The readout's 8x: the maximum-quality half-band stages of the oversampler factory.
    truePeakOversampler.prepare (channels, (int) blockSize, { { 0.05f, -90.0f }, { 0.10f, -80.0f }, { 0.10f, -70.0f } });
    truePeakHistorySilent = false;
    prepareGainReductionDelay();
}

// Sized for the factor in use rather than the largest, as preparing writes its whole
// ring, and holding only the new oversampler's delay, the one it is asked for.
void VorlaneAudioProcessor::prepareGainReductionDelay()
{
    const int factor = (int) oversampler->getOversamplingFactor();
    const int limit = std::min (maxGainReductionDelaySamples, factor * (maxGainReductionDelaySamples / maxOversamplingFactor));
    gainReductionDelayLine = SampleDelayLine (limit, { 0.0, gainReductionDelaySamples() });
    gainReductionDelayLine.prepare ({ oversampledSpec.sampleRate, std::max (1u, oversampledSpec.maximumBlockSize), 2 });
    gainReductionDelayLine.reset();
}

int VorlaneAudioProcessor::getProcessingLatencyInSamples() const
{
    const int ratio = std::max (1, (int) (oversampledSpec.sampleRate / currentSampleRate.load()));
    int latency = oversampler != nullptr ? (int) oversampler->getLatencyInSamples() : 0;
    if (! isOn (readSlot (slots.balanceBypassed, 0.0f)))
        latency += balanceAnalyser.eqDelaySamples;

    latency += (mainLimiter.lookAheadSamples + mainLimiter.latencyPadSamples
                + std::max (0, mainLimiter.preCompressor.lookAheadSamples)) / ratio;

    if (isOn (readRaw (slots.truePeakAware, 0.0f)))
        latency += truePeakLimiter.lookAheadSamples + LimitingOstrel::truePeakDetectionLatency;
    if (! isOn (readRaw (slots.weightBypassed, 0.0f)))
        latency += (int) weightStage.latencySamples;
    return latency;
}

void VorlaneAudioProcessor::reportLatency (int latency)
{
    setLatencySamples (latency);
    dryDelayLine.setDelay ((float) juce::jlimit (0, maxDryDelaySamples, latency));
}

void VorlaneAudioProcessor::rebuildChain (int exponent)
{
    const int factor = 1 << exponent;
    oversamplingExponent = (float) exponent;
    // The modules' delays depend on the new rate; link before and after, as preparation does.
    oversampledSpec.sampleRate = currentSampleRate * factor;
    linkParametersToModules();
    setBuffers (currentBlockSize * factor, currentSampleRate * factor, processChannels);
    setOversampling ((float) exponent);
    linkParametersToModules();
    silentInputSamples = drainedChain;
}

void VorlaneAudioProcessor::setNonRealtime (bool offline) noexcept
{
    // The plug-in clients call this before every block, on the audio thread: a factor the switch
    // changes is left to the next block, which changes it with the same fades as any other change.
    const bool backToRealTime = isNonRealtime() && ! offline;
    juce::AudioProcessor::setNonRealtime (offline);
    // A change begun offline waits for a drain no timer was asked to see through.
    if (backToRealTime && oversamplingChangePending)
        requestReconfiguration();
}

void VorlaneAudioProcessor::suspendChain (bool shouldSuspend)
{
    const juce::ScopedLock callback (getCallbackLock());
    chainSuspended = shouldSuspend;
}

void VorlaneAudioProcessor::resumeChainWithFadeIn()
{
    fadeInRequested = true;
    // The next block only reads this flag; waiting for the callback lock here would let a
    // host that feeds blocks without pause keep the chain silent for seconds.
    chainSuspended = false;
}

void VorlaneAudioProcessor::requestReconfiguration()
{
    if (! isTimerRunning (reconfigureTimerId))
        startTimer (reconfigureTimerId, 1);
}

void VorlaneAudioProcessor::timerCallback (int timerId)
{
    if (timerId == resumeTimerId)
    {
        startUpSuspension = false;
        // The preparation may have resumed already: a second fade-in would dip the running signal.
        if (! isShuttingDown && chainSuspended)
            resumeChainWithFadeIn();
        stopTimer (resumeTimerId);
        return;
    }
    if (timerId != reconfigureTimerId)
        return;

    // A block rendered offline may have seen the change through meanwhile.
    if (! oversamplingChangePending && ! latencyChangePending)
    {
        drainWaitTicks = 0;
        stopTimer (reconfigureTimerId);
        return;
    }

    // Let the muted input push what the chain still holds out to the host before
    // cutting it off, so the suspension is silent; a host that stopped calling gets a bound.
    if (! chainHasDrained (silentInputSamples) && ++drainWaitTicks < maxDrainWaitTicks)
        return;
    drainWaitTicks = 0;

    suspendChain (true);
    bool reconfigured = false;
    {
        const juce::ScopedLock rebuilding (rebuildLock);
        if (latencyChangePending)
        {
            reportLatency (getProcessingLatencyInSamples());
            latencyChangePending = false;
            reconfigured = true;
            startTimer (resumeTimerId, 1);
        }
        if (oversamplingChangePending)
        {
            rebuildChain (oversamplingExponentFromParameter());
            // Reported with the rebuild, so the change needs one suspension, not two.
            reportLatency (getProcessingLatencyInSamples());
            latencyChangePending = false;
            oversamplingChangePending = false;
            hasBeenPrepared = true;
            reconfigured = true;
            startTimer (resumeTimerId, 2);
        }
    }
    stopTimer (reconfigureTimerId);
    if (! reconfigured)
    {
        // Nothing left to fade back in: the input was never muted for this timer.
        suspendChain (false);
        return;
    }
    if (! isTimerRunning (resumeTimerId) && ! isShuttingDown)
        startTimer (resumeTimerId, 1);
}

bool VorlaneAudioProcessor::chainHasDrained (int silentSamples) const
{
    return silentSamples > getLatencySamples();
}
