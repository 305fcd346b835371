#include "PluginProcessor.h"

#include <sodium.h>

#include "dsp/BlockPeak.h"

#include "editor/PluginEditor.h"
#include "presets/PresetManagerOstrel.h"
#include "processor/ChainValues.h"
#include "processor/OversamplerFactory.h"
#include "processor/ParameterLayout.h"
#include "processor/StateBlock.h"
#include "services/PluginLogFile.h"
#include "services/ThreadStopping.h"

namespace
{
// The log file takes every line from the moment the plug-in's library is loaded, before the
// first processor's start-up lines; every processor installs it again.
const bool s_logFileInstalled = (PluginLogFile::install(), true);
} // namespace

juce::AudioProcessor::BusesProperties VorlaneAudioProcessor::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VorlaneAudioProcessor::VorlaneAudioProcessor()
    : juce::AudioProcessor (stereoBuses()),
      assistant (*this),
      presetFoldersLogged (logPresetFolders()),
      analytics (*this),
      updateChecker (*this),
      apvts (*this, nullptr, "ostrelAPVTS", createParameterLayout())
{
    std::copy (std::begin (sharedImages->images), std::end (sharedImages->images), std::begin (uiImages));
    glimmetFallbackDrawing = SharedGuiImages::createGlimmetFallbackDrawing();

    slots.bind (apvts);
    PluginLogFile::install();

    if (sodium_init() < 0)
        juce::Logger::writeToLog ("sodium_init failed: encrypted settings are unavailable");

    currentSampleRate = 48000.0;
    oversampledSpec.sampleRate = 48000.0;
    lastAppliedMode = -9999.0f;

    // The audio thread may start the reconfiguration timer; creating it here keeps that from allocating.
    startTimer (reconfigureTimerId, 1000);
    stopTimer (reconfigureTimerId);

    suspendChain (true);
    startUpSuspension = true;
    startTimer (resumeTimerId, 1);

    if (auto* settings = analytics.getSettings())
        maxOversamplingOffline = settings->getValue (SettingsKeys::maxOversamplingOfflineOn, "false") == "true";

    assistant.workingParameters.bind (apvts, balanceMeasurementSlot);
}

VorlaneAudioProcessor::~VorlaneAudioProcessor()
{
    isShuttingDown = true;
    // The engine outlives every other member, but its worker and timer use them.
    assistant.shutDown();
    stopTimer (reconfigureTimerId);
    stopTimer (resumeTimerId);
    suspendChain (true);

    // Both are asked first, so they finish side by side.
    for (auto* meter : { &outputLoudnessMeter, &inputLoudnessMeter })
        askThreadToFinish (*meter);
    for (auto* meter : { &outputLoudnessMeter, &inputLoudnessMeter })
        waitClosely (*meter, meterThreadStopWaitMs);

    // The framework's LV2 client deletes the processor on the host's thread while the
    // plug-in's own message thread goes on running timers: the parameter state's timer
    // could fire into the state being destroyed. Paused after the waits above, so no
    // thread the processor waits for can be waiting for the message thread.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        messageThreadPause.emplace();
}

void VorlaneAudioProcessor::ensureThemeAssetsLoaded (bool alternate)
{
    const auto& theme = sharedImages->getThemeImages (alternate);
    (alternate ? knobSpriteSheetAlt : knobSpriteSheet) = theme.knobSpriteSheet;
    (alternate ? knobLightsSheetAlt : knobLightsSheet) = theme.knobLightsSheet;
    (alternate ? backgroundImageAlt : backgroundImage) = theme.backgroundImage;
    (alternate ? glimmetFramesAlt : glimmetFrames) = theme.glimmetFrames;
    if (alternate)
        altThemeExtraImage = theme.extraImage;
}

juce::AudioProcessorValueTreeState::ParameterLayout VorlaneAudioProcessor::createParameterLayout()
{
    return ParameterLayout::create();
}

bool VorlaneAudioProcessor::logPresetFolders()
{
    for (const auto& folder : PresetManagerOstrel::getPresetSubfolders())
        juce::Logger::writeToLog ("Preset subfolder: " + folder.getFullPathName());

    juce::Logger::writeToLog ("Factory presets path: " + getFactoryPresetsRootDirectory().getFullPathName());
    juce::Logger::writeToLog ("User presets path: " + PresetManagerOstrel::getUserPresetsDirectory().getFullPathName());
    return true;
}

void VorlaneAudioProcessor::resetReadouts()
{
    driveMeterState[0] = 0.0f;
    driveMeterState[1] = 0.0f;
    driveLevel = 0.0f;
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

//==============================================================================
// The chain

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
    if (chainSuspended)
    {
        buffer.clear();
        return;
    }
    juce::ScopedNoDenormals noDenormals;
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Hosts may send more than they announced: process in pieces the chain was sized for.
    const int chunkSize = std::max (1, currentBlockSize.load());
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    for (int start = 0; start < buffer.getNumSamples(); start += chunkSize)
    {
        const int length = std::min (chunkSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, start, length);
        if (buffer.hasBeenCleared())
            chunk.clear();
        processChunk (chunk);
    }
    if (buffer.getNumSamples() == 0)
        processChunk (buffer);
}

void VorlaneAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    if (! handleHousekeeping (buffer))
        return;

    measureInput (buffer);
    assistant.process (juce::dsp::AudioBlock<const float> (buffer));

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

    applyBypassMatchAndReadouts (buffer);
}

bool VorlaneAudioProcessor::handleHousekeeping (juce::AudioBuffer<float>& buffer)
{
    processChannels = buffer.getNumChannels() >= 2 ? 2 : 1;
    if ((juce::uint32) processChannels.load() != baseSpec.numChannels || oversampler == nullptr
        || ! truePeakOversampler.isPrepared() || buffer.getNumSamples() > dryBuffer.getNumSamples())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return false;
    }

    sanitiseInput (buffer);
    const int silentBeforeBlock = silentInputSamples;
    applyInputFades (buffer);
    countSilentInput (buffer);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, buffer.getNumSamples());

    refreshLimiterMode();
    handleOversamplingChange (silentBeforeBlock);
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
            samples[i] = magnitude >= smallest && magnitude <= largest ? samples[i] : 0.0f;
        }
    }
}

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
    if (fadeOutRequested.exchange (false))
    {
        if (canScale && n > 0)
            buffer.applyGainRamp (0, n, 1.0f, 0.0f);
        inputMuted = true;
    }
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
    const bool silent = buffer.hasBeenCleared() || buffer.getMagnitude (0, n) == 0.0f;
    silentInputSamples = silent ? std::min (drainedChain, silentInputSamples + n) : 0;
}

void VorlaneAudioProcessor::refreshLimiterMode()
{
    const int mode = currentModeIndex();
    if (stateJustLoaded.exchange (false))
    {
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
    if (! oversamplingChangePending.exchange (false))
        return;
    // The parameter may have moved again, even back, while the chain drained.
    const int e = oversamplingExponentFromParameter();
    if (e != exponentOf (oversamplingExponent))
    {
        rebuildChain (e);
        reportLatency (getProcessingLatencyInSamples());
    }
    if (inputMuted)
        fadeInRequested = true;
}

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
    if (! inputMuted && ! fadeOutRequested)
        fadeOutRequested = true;
}

void VorlaneAudioProcessor::measureInput (const juce::AudioBuffer<float>& buffer)
{
    const bool cleared = buffer.hasBeenCleared();
    const float left = cleared ? -100.0f : peakDecibels (buffer, 0);
    const float right = cleared ? -100.0f : (buffer.getNumChannels() < 2 ? left : peakDecibels (buffer, 1));
    raiseTo (levelMeterPeakDb[0], left);
    raiseTo (levelMeterPeakDb[1], right);
    inputLoudnessMeter.copyToBuffer (juce::dsp::AudioBlock<const float> (buffer));
}

void VorlaneAudioProcessor::applyWidth (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0)
        return;
    const float sideGain = isOn (readRaw (slots.widthBypassed, 0.0f)) ? 1.0f
                                                                         : decibelsToGain (readSlot (slots.width, 0.0f) * 4.392f / 10.0f);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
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
    auto block = oversampler->processSamplesUp (hostBlock);
    const int N = (int) block.getNumSamples();

    const float inputTarget = decibelsToGain (readSlot (slots.threshold, 0.0f));
    if (! juce::approximatelyEqual (inputTarget, inputGainSmoother.getTargetValue()))
        inputGainSmoother.setTargetValue (inputTarget);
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
    updateDriveReadout (N, stopped);

    if (! isOn (readRaw (slots.softSatBypassed, 0.0f)))
        softSaturator.process (block, readSlot (slots.softSat, 0.0f) * 1.01f / 40.0f);

    oversampler->processSamplesDown (hostBlock);
}

void VorlaneAudioProcessor::updateDriveReadout (int oversampledSamples, bool hostStopped)
{
    const float D = mainLimiter.drive;
    const bool bypassed = isAboveHalf (readRaw (slots.globalBypassed, 0.0f));
    const int mode = (int) lastAppliedMode.load();
    const double rate = oversampledSpec.sampleRate;
    const double t = oversampledSamples > 0 && rate > 0 ? oversampledSamples / rate : 0.0;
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
            largest = std::max (largest, BlockPeak::largestAbove (gainReductionBuffer.getReadPointer (c), oversampledSamples, 0.000001f));
        const float P = largest > 0.0f ? std::max (0.0f, std::max (-100.0f, 20.0f * std::log10 (largest))) : 0.0f;
        float w = 0.0f;
        if (P > 2.0f)
        {
            const float u = juce::jlimit (0.0f, 1.0f, (P - 2.0f) / 2.0f);
            const float s = u * u * (3.0f - 2.0f * u);
            float r = readSlot (slots.release, 2.0f);
            r = juce::jlimit (0.0f, 10.0f, std::isfinite (r) ? r : 2.0f);
            const float f = 0.5f + 0.5f * std::min (7.0f, std::pow (1.35f / (r + 0.35f), 1.75f));
            const float k = mode <= 0 ? 0.8f : (mode == 1 ? 0.9f : 1.0f);
            w = k * f * s * (88.0f * (P - 2.0f) + 14.0f);
        }
        const float accumulated = driveMeterState[0];
        const float next = accumulated < w ? w : w + (accumulated - w) * decay (0.5);
        const float a = std::min (1000.0f, next);
        total = D + a;
        driveMeterState[0] = total > 1000.0f ? 1000.0f * a / total : a;
    }

    const float target = 0.375f * std::min (total, 1000.0f);
    const float q = driveMeterState[1] < target ? decay (0.2) : decay (0.65);
    driveMeterState[1] = juce::jlimit (0.0f, 1000.0f, (1.0f - q) * target + q * driveMeterState[1]);
    driveLevel = driveMeterState[1].load();
}

void VorlaneAudioProcessor::applyTruePeakLimiter (juce::AudioBuffer<float>& buffer)
{
    if (! isOn (readRaw (slots.truePeakAware, 0.0f)))
        return;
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

bool VorlaneAudioProcessor::hostIsStopped()
{
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            return ! position->getIsPlaying();
    return false;
}

//==============================================================================
// Bypass crossfade, match gain and readouts

bool VorlaneAudioProcessor::isBypassed() const
{
    return isAboveHalf (readRaw (slots.globalBypassed, 0.0f));
}

bool VorlaneAudioProcessor::matchGainIsOn() const
{
    return isOn (readSlot (slots.matchGainButton, 0.0f));
}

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
    const float g = matchGainStartValue();
    matchGainSmoother.reset ((int) std::floor (0.08 * sampleRate));
    matchGainSmoother.setCurrentAndTargetValue (g);
    bypassCrossfadeSmoother.reset ((int) std::floor (0.015 * sampleRate));

    const bool bypassed = isBypassed();
    lastBypassed = bypassed;
    bypassCrossfadeState = bypassed ? 2 : 0;
    bypassCrossfadeSmoother.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);

    savedMatchGain = g;
    crossfadeHoldBlocks = 0;
    if (! matchGainIsOn())
        matchGainHoldBlocks = 0;
    else if (g > 0.0f)
        matchGainEstimate = 1.0f / g;
    metersWereLive = false;
    lastBypassedForTruePeak = bypassed;
}

void VorlaneAudioProcessor::applyBypassMatchAndReadouts (juce::AudioBuffer<float>& buffer)
{
    const bool bypassed = isBypassed();
    const bool matchOn = matchGainIsOn();
    if (bypassed != lastBypassed)
    {
        lastBypassed = bypassed;
        savedMatchGain = std::max (matchGainSmoother.getCurrentValue(), 0.0f);
        if (! matchOn)
            savedMatchGain = 1.0f;
        matchGainSmoother.setCurrentAndTargetValue (savedMatchGain);
        bypassCrossfadeSmoother.setTargetValue (bypassed ? 1.0f : 0.0f);
        bypassCrossfadeState = bypassed ? 1 : 3;
    }
    if (bypassed != lastBypassedForTruePeak)
    {
        truePeakMaxDb = -100.0f;
        truePeakMaxLinear = 0.0f;
    }
    lastBypassedForTruePeak = bypassed;

    juce::dsp::AudioBlock<float> dryBlock (dryBuffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                           (size_t) buffer.getNumSamples());
    juce::dsp::ProcessContextReplacing<float> dryContext (dryBlock);
    dryDelayLine.process (dryContext);

    outputLoudnessMeter.copyToBuffer (juce::dsp::AudioBlock<const float> (buffer));
    const bool running = followTransport();
    if (crossfadeHoldBlocks > 0)
        --crossfadeHoldBlocks;

    const bool canUpdate = running && matchGainHoldBlocks == 0 && ! bypassed && crossfadeHoldBlocks == 0
                        && bypassCrossfadeState != 1 && bypassCrossfadeState != 3;
    updateMatchGainEstimate (canUpdate);
    updateMatchGainTarget (canUpdate, running);
    mixWithDry (buffer);

    if ((bypassCrossfadeState == 1 || bypassCrossfadeState == 3) && ! bypassCrossfadeSmoother.isSmoothing())
    {
        if (bypassCrossfadeState == 3)
        {
            const double rate = currentSampleRate.load();
            const int block = currentBlockSize.load();
            crossfadeHoldBlocks = rate > 0 && block > 0 ? (int) (0.12 * rate / block) : 4;
        }
        bypassCrossfadeState = bypassCrossfadeState == 3 ? 0 : 2;
    }

    publishOutputPeaks (buffer);
    publishGainReduction (buffer.getNumChannels(), buffer.getNumSamples());
    publishTruePeak (buffer, running);
}

bool VorlaneAudioProcessor::followTransport()
{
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
    if (! canUpdate || input <= -100.0f || output <= -100.0f)
        return;
    const float d = output - input;
    const float r = d > -100.0f ? std::pow (10.0f, d / 20.0f) : 0.0f;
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
    const float target = matchGainIsOn() ? 1.0f / std::max (1.0f, matchGainEstimate) : 1.0f;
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

void VorlaneAudioProcessor::publishOutputPeaks (const juce::AudioBuffer<float>& buffer)
{
    const float left = peakDecibels (buffer, 0);
    const float right = buffer.getNumChannels() > 1 ? peakDecibels (buffer, 1) : left;
    raiseTo (levelMeterPeakDb[2], left);
    raiseTo (levelMeterPeakDb[3], right);
}

// The readout's divisors wait as long as the oversampler delays the audio, in oversampled samples.
int VorlaneAudioProcessor::gainReductionDelaySamples() const
{
    if (oversampler == nullptr)
        return 0;
    return juce::jlimit (0, maxGainReductionDelaySamples,
                         juce::roundToInt ((double) oversampler->getOversamplingFactor() * oversampler->getLatencyInSamples()));
}

void VorlaneAudioProcessor::publishGainReduction (int hostChannels, int hostSamples)
{
    const int N = (int) oversampler->getOversamplingFactor() * hostSamples;
    gainReductionDelayLine.setDelay ((float) gainReductionDelaySamples());
    for (int c = 0; c < 2; ++c)
        gainReductionDelayLine.process (c, gainReductionBuffer.getWritePointer (c), N);

    const int exponent = exponentOf (oversamplingExponent);
    if (gainReductionWindowSamples >= 100000 * (1 << exponent))
    {
        maxGainReductionDb = 0.0f;
        gainReductionWindowSamples = 0;
    }
    gainReductionWindowSamples += N;

    if (N <= 0)
    {
        raiseTo (gainReductionPeakDb[0], -1.0f);
        raiseTo (gainReductionPeakDb[1], -1.0f);
        return;
    }
    // Decibels grow with the divisor, so the block's largest divisor gives the block's peak.
    float largest[2] { 0.0f, 0.0f };
    for (int c = 0; c < std::min (2, hostChannels); ++c)
        largest[c] = BlockPeak::largestAbove (gainReductionBuffer.getReadPointer (c), N, 0.0f);
    const float g0 = gainToDecibels (largest[0]);
    const float g1 = hostChannels > 1 ? gainToDecibels (largest[1]) : g0;
    if (std::max (g0, g1) > maxGainReductionDb.load())
        maxGainReductionDb = std::max (g0, g1);
    raiseTo (gainReductionPeakDb[0], std::max (-1.0f, g0));
    raiseTo (gainReductionPeakDb[1], std::max (-1.0f, g1));
}

void VorlaneAudioProcessor::publishTruePeak (const juce::AudioBuffer<float>& buffer, bool running)
{
    auto upsampled = truePeakOversampler.process (juce::dsp::AudioBlock<const float> (buffer));
    float peak = 0.0f;
    for (size_t c = 0; c < std::min<size_t> (2, upsampled.getNumChannels()); ++c)
        peak = std::max (peak, BlockPeak::largestMagnitude (upsampled.getChannelPointer (c), (int) upsampled.getNumSamples()));

    if (running)
    {
        truePeakMaxLinear = std::max (truePeakMaxLinear.load(), peak);
        truePeakMaxDb = gainToDecibels (truePeakMaxLinear);
    }
    else
    {
        truePeakMaxDb = -100.0f;
        truePeakMaxLinear = 0.0f;
    }
}

//==============================================================================

juce::AudioProcessorParameter* VorlaneAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter ("globalBypassed");
}

juce::AudioProcessorEditor* VorlaneAudioProcessor::createEditor()
{
    // Before the window is built, so the workers are decoding while it is laid out.
    const bool alternateTheme = restoredThemeIsAlternate();
    sharedImages->decodeAhead (alternateTheme);
    ensureThemeAssetsLoaded (alternateTheme);

    auto* editor = new VorlaneAudioProcessorEditor (*this);
    updateChecker.startIfNotYetRun();
    return editor;
}

namespace
{
constexpr int pluginVersionCode = 65537;
} // namespace

void VorlaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return;
    xml->setAttribute ("pluginVersion", pluginVersion);
    xml->setAttribute ("pluginVersionCode", pluginVersionCode);
    xml->setAttribute ("maxOversamplingOfflineOn", maxOversamplingOffline.load() ? 1 : 0);
    copyXmlToBinary (*xml, destData);
}

void VorlaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = StateBlock::parse (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    StateBlock::sanitise (*xml, apvts);
    // The state's own type whatever the letter case of the stored tag, so later saves keep it.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    apvts.replaceState (restored);
    stateJustLoaded = true;

    if (const auto offline = StateBlock::offlineOversamplingFlag (*xml))
        maxOversamplingOffline = *offline;

    // Chosen now, so the editor opens on the document's colours; its pictures decode when a window needs them.
    sharedImages->getThemeImages (restoredThemeIsAlternate());

    resetReadouts();
    analytics.recordEvent ("parameter_snapshot_project_open", true, "1");
}

bool VorlaneAudioProcessor::restoredThemeIsAlternate()
{
    static const juce::Identifier property ("unitBaseAltActive");
    if (apvts.state.hasProperty (property))
        return StateBlock::choosesAlternateTheme (apvts.state.getProperty (property));
    if (auto* settings = analytics.getSettings())
        return StateBlock::settingChoosesAlternateTheme (settings->getValue (SettingsKeys::defaultUnitBaseAltOn, {}));
    return false;
}

void VorlaneAudioProcessor::captureABSnapshot (ABSnapshot& snapshot)
{
    ABSnapshots::capture (*this, snapshot);
}

void VorlaneAudioProcessor::applyABSnapshot (const ABSnapshot& snapshot)
{
    ABSnapshots::apply (*this, snapshot);
}

void VorlaneAudioProcessor::switchABSnapshot (bool captureActiveFirst)
{
    ABSnapshots::switchSlot (*this, abSnapshots, abCurrentSlot, captureActiveFirst);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneAudioProcessor();
}
