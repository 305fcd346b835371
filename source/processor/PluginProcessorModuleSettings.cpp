/*
 * Turns the live parameters and the tuning tables of the chosen mode into settings of the
 * processing modules. setModeParameters stores the mode's values in members of the processor, and
 * linkParametersToModules combines those with the current parameters and writes the result into
 * the limiters, the saturation and clipping stages, the balance and weight stages and the dither.
 * A mode change therefore reaches the modules only when the two run in that order. Linking also
 * turns milliseconds into samples, so the host and oversampled rates must be up to date first, and
 * getProcessingLatencyInSamples adds up sample counts written here, so a latency is reported after
 * linking.
 */
#include "PluginProcessor.h"

#include "processor/ChainValues.h"

// Reads through the assistant's working parameters, where readRaw loads the atomic itself, so the
// two can differ for the same slot. A null slot gives the fallback.
float VorlaneAudioProcessor::readSlot (const std::atomic<float>* slot, float fallback) const noexcept
{
    return slot != nullptr ? assistant.workingParameters.read (slot) : fallback;
}

// Relaxed order is enough for a single value, but it promises nothing about the order in which
// changes to several slots are seen.
float VorlaneAudioProcessor::readRaw (const std::atomic<float>* slot, float fallback) noexcept
{
    return slot != nullptr ? slot->load (std::memory_order_relaxed) : fallback;
}

// Rounds to the nearest mode and keeps it within 0 to 5, so 2.6 gives 3 and 7 gives 5. With no
// slot the result is mode 0.
int VorlaneAudioProcessor::currentModeIndex() const noexcept
{
    return juce::jlimit (0, 5, juce::roundToInt (readSlot (slots.modeChoice, 0.0f)));
}

// Only fills the stored tuning; no module changes until linkParametersToModules copies it over.
void VorlaneAudioProcessor::setModeParameters()
{
    const int mode = juce::roundToInt (readSlot (slots.modeChoice, 0.0f));
    modeRelease = ModeRelease::forMode (mode);
    safetyClipType = 6.0f;
    hiddenTuningValues.mode = modeTuningFor (mode);
    hiddenTuningValues.common = commonTuningForEveryMode();
    hiddenTuningValues.balanceMeasurement = 0.0f;
}

namespace
{
// Settings every mode gives both gain computers of the main limiter alike.
template <typename Compressor, typename CommonSettings>
void linkCommonCompressorSettings (Compressor& c, const CommonSettings& k, float releaseFactorE)
{
    const auto seconds = [] (float ms) { return (double) ms / 1000.0; };
    // Release times are stretched by the release factor while attack times go through seconds
    // unscaled: 50 ms with a factor of 2 becomes 0.1 s.
    const auto released = [releaseFactorE] (float ms) { return (double) ms / 1000.0 * releaseFactorE; };
    c.holdInstantAttack = isOn (k.holdInstantAttack);
    c.depthReleaseFloor = isAboveHalf (k.depthReleaseFloor);
    c.depthReleaseMin = k.depthReleaseMin;
    c.depthReleaseCap = isAboveHalf (k.depthReleaseCap);
    c.autoRelease = isOn (k.autoRelease);
    c.autoReleaseFastTime = (float) released (k.autoReleaseFastTime);
    c.autoReleaseSlowTime = (float) released (k.autoReleaseSlowTime);
    c.autoReleaseSlowGlide = (float) released (k.autoReleaseSlowGlide);
    c.autoReleaseFastGlide = (float) released (k.autoReleaseFastGlide);
    c.autoReleaseMix = k.autoReleaseMix;
    c.autoReleaseHold = isOn (k.autoReleaseHold);
    c.transientAttack = isOn (k.transientAttack);
    c.transientAttackTime = (float) seconds (k.transientAttackTime);
    c.transientAttackMix = k.transientAttackMix;
    c.transientSmoothTime = (float) seconds (k.transientSmoothTime);
    c.attackShape = (int) k.attackShape;
    c.adaptiveAttackSpeedUpTime = (float) seconds (k.adaptiveAttackSpeedUpTime);
}

// Joins the values that vary with the mode (g) and those that are the same in every mode (k). A
// field belongs to one of the two sets, so a value that should start to vary by mode has to move
// from k to g.
template <typename Compressor>
void linkModeGainComputer (Compressor& c, const ModeTuning::GainComputer& g, const CommonTuning::GainComputer& k, float releaseFactorE)
{
    const auto seconds = [] (float ms) { return (double) ms / 1000.0; };
    const auto released = [releaseFactorE] (float ms) { return (double) ms / 1000.0 * releaseFactorE; };
    c.attackTime = seconds (g.attackTime);
    c.altReleaseTime = released (g.altReleaseTime);
    c.releaseTime = released (g.releaseTime);
    c.thresholdDb = g.thresholdDb;
    c.ratio = g.ratio;
    c.kneeDb = g.kneeDb;
    c.makeupDb = g.makeupDb;
    c.linearEnvelopeMix = g.linearEnvelopeMix;
    c.adaptiveAttack = isOn (g.adaptiveAttack);
    c.adaptiveAttackSlowTime = (float) seconds (g.adaptiveAttackSlowTime);
    c.adaptiveAttackFastTime = (float) seconds (g.adaptiveAttackFastTime);
    c.useAltRelease = isOn (g.useAltRelease);
    c.holdEnabled = isOn (g.holdEnabled);
    // The hold time is not scaled by the release factor, unlike autoReleaseHoldTime below.
    c.holdTime = (float) seconds (g.holdTime);
    c.overTiming = isOn (g.overTiming);
    // These two times stay in milliseconds, as their names say; passing them through seconds would
    // make them a thousand times too short.
    c.overAttackMs = g.overAttackMs;
    c.overReleaseMs = g.overReleaseMs;
    c.depthRelease = isOn (g.depthRelease);
    c.depthReleaseScale = g.depthReleaseScale;
    c.depthReleaseMax = g.depthReleaseMax;
    c.ratioBoost = isAboveHalf (g.ratioBoost);
    c.ratioBoostAmount = g.ratioBoostAmount;

    linkCommonCompressorSettings (c, k, releaseFactorE);
    c.adaptiveAttackSlowDownTime = (float) seconds (k.adaptiveAttackSlowDownTime);
    c.depthReleaseCurve = k.depthReleaseCurve;
    c.autoReleaseHoldTime = (float) released (k.autoReleaseHoldTime);
    c.sustainAttackTime = (float) seconds (k.sustainAttackTime);
    c.transientFastTime = (float) seconds (k.transientFastTime);
    c.transientSlowTime = (float) seconds (k.transientSlowTime);
}

// Splits its settings differently from linkModeGainComputer: here the threshold, the alternative
// release time and switches such as adaptiveAttack and holdEnabled come from the common set, while
// several detector times come from the mode.
template <typename Compressor>
void linkPreCompressor (Compressor& c, const ModeTuning::PreCompressor& p, const CommonTuning::PreCompressor& k, float releaseFactorE)
{
    const auto seconds = [] (float ms) { return (double) ms / 1000.0; };
    const auto released = [releaseFactorE] (float ms) { return (double) ms / 1000.0 * releaseFactorE; };
    c.attackTime = seconds (p.attackTime);
    c.releaseTime = released (p.releaseTime);
    c.ratio = p.ratio;
    c.kneeDb = p.kneeDb;
    c.rmsDetection = isOn (p.rmsDetection);
    c.rmsCutoffHz = p.rmsCutoffHz;
    c.makeupDb = p.makeupDb;
    c.linearEnvelopeMix = p.linearEnvelopeMix;
    c.adaptiveAttackSlowTime = (float) seconds (p.adaptiveAttackSlowTime);
    c.adaptiveAttackFastTime = (float) seconds (p.adaptiveAttackFastTime);
    c.adaptiveAttackSlowDownTime = (float) seconds (p.adaptiveAttackSlowDownTime);
    c.useAltRelease = isOn (p.useAltRelease);
    c.holdTime = (float) seconds (p.holdTime);
    c.overAttackMs = p.overAttackMs;
    c.overReleaseMs = p.overReleaseMs;
    c.depthReleaseScale = p.depthReleaseScale;
    c.depthReleaseCurve = p.depthReleaseCurve;
    c.depthReleaseMax = p.depthReleaseMax;
    c.ratioBoostAmount = p.ratioBoostAmount;
    c.autoReleaseHoldTime = (float) released (p.autoReleaseHoldTime);
    c.sustainAttackTime = (float) seconds (p.sustainAttackTime);
    c.transientFastTime = (float) seconds (p.transientFastTime);
    c.transientSlowTime = (float) seconds (p.transientSlowTime);

    linkCommonCompressorSettings (c, k, releaseFactorE);
    c.altReleaseTime = released (k.altReleaseTime);
    c.thresholdDb = k.thresholdDb;
    c.adaptiveAttack = isOn (k.adaptiveAttack);
    c.holdEnabled = isOn (k.holdEnabled);
    c.overTiming = isOn (k.overTiming);
    c.depthRelease = isOn (k.depthRelease);
    c.ratioBoost = isAboveHalf (k.ratioBoost);
}

// Truncates rather than rounds: 1.5 ms at 44100 Hz is 66.15 and gives 66 samples.
int samplesFor (float milliseconds, double sampleRate) { return (int) ((double) milliseconds / 1000.0 * sampleRate); }

// Returns the extra delay, in samples at the limiter's rate. With 192000 and 48000 Hz the ratio is
// 4; a look-ahead of 30 falls 27 short of the 57-sample minimum, which rounds to 28. Adding a
// first-stage look-ahead of 5 makes 63, so one more sample is added: the pad is 29 and the total
// 64, or 16 host samples.
int latencyPadFor (double limiterRate, double hostRate, int lookAheadSamples, int firstStageLookAhead)
{
    // The lower bound of 1.0 keeps an unset host rate of zero from dividing.
    int ratio = juce::roundToInt (limiterRate / std::max (hostRate, 1.0));
    if (ratio < 2)
        ratio = 1;
    const int pad = std::max (0, (int) (limiterRate * 0.00030000001192092896) - lookAheadSamples);
    const int rounded = std::max (0, ratio * juce::roundToInt ((double) pad / ratio));
    // Make the limiter's whole delay a whole number of host samples, or the
    // reported latency would miss the real one by a fraction of a sample.
    const int total = lookAheadSamples + rounded + firstStageLookAhead;
    // The outer remainder turns a full ratio into 0 when the total already divides evenly.
    return rounded + (ratio - total % ratio) % ratio;
}
} // namespace

void VorlaneAudioProcessor::linkParametersToModules()
{
    const float release = readSlot (slots.release, 2.0f);
    const float E = releaseFactor (release, modeRelease);
    // Used only for the clip blend below. A non-finite value is replaced first, because NaN
    // compares false with both limits and would pass through jlimit.
    const float clampedRelease = juce::jlimit (0.0f, 10.0f, std::isfinite (release) ? release : 0.1919192f);
    const auto& mode = hiddenTuningValues.mode;
    const auto& common = hiddenTuningValues.common;
    // The main limiter runs at the oversampled rate and the true peak limiter at the host rate, so
    // each look-ahead must be counted with its own rate.
    const double limiterRate = oversampledSpec.sampleRate;
    const double hostRate = currentSampleRate.load();
    const float link = readSlot (slots.stereoLink, 0.0f) / 100.0f;

    linkModeGainComputer (mainLimiter.gainComputer, mode.gainComputer, common.gainComputer, E);
    linkPreCompressor (mainLimiter.preCompressor, mode.preCompressor, common.preCompressor, E);
    // Set after both link calls and alike for both computers; these fields come from no tuning
    // table.
    for (auto* c : { &mainLimiter.gainComputer, &mainLimiter.preCompressor })
    {
        c->stereoLink = link;
        c->rangeDb = 1000.0;
    }
    mainLimiter.stereoLink = link;
    mainLimiter.clipDetectorOffset = isOn (mode.clipDetectorOffset);
    mainLimiter.preCompressorBypassed = isAboveHalf (mode.preCompressorBypassed);
    float blend = mode.clipPathBlend;
    // Below a release of 0.1 the blend slides towards 1, meeting the mode's own value at 0.1 so
    // there is no jump. A mode blend of 0.4 at release 0.05 gives -0.6 * 0.5 + 1 = 0.7.
    if (clampedRelease < 0.1f)
        blend = (blend - 1.0f) * clampedRelease / 0.1f + 1.0f;
    mainLimiter.clipPathBlend = juce::jlimit (0.0f, 1.0f, blend);
    mainLimiter.lookAheadSamples = samplesFor (mode.mainLookAheadMs, limiterRate);
    mainLimiter.preCompressor.lookAheadSamples = samplesFor (common.preCompressor.lookAheadMs, limiterRate);
    // Needs both look-aheads from the lines above. A negative first-stage look-ahead counts as
    // zero, just as in getProcessingLatencyInSamples; the two must agree for the sum to divide
    // evenly by the oversampling ratio.
    mainLimiter.latencyPadSamples = latencyPadFor (limiterRate, hostRate, mainLimiter.lookAheadSamples,
                                                   std::max (0, mainLimiter.preCompressor.lookAheadSamples));

    const auto& tp = common.truePeak;
    auto& tpc = truePeakLimiter.gainComputer;
    // Mono is fully linked whatever the stored percentage.
    truePeakLimiter.stereoLink = processChannels >= 2 ? hiddenTuningValues.truePeakStereoLinkPercent / 100.0f : 1.0f;
    truePeakLimiter.lookAheadSamples = samplesFor (tp.lookAheadMs, hostRate);
    // Attack and hold both last as long as the look-ahead, so changing that one tuning value moves
    // all three.
    tpc.attackTime = tp.lookAheadMs / 1000.0;
    tpc.holdTime = tp.lookAheadMs / 1000.0f;
    tpc.ratio = 1000.0;
    tpc.kneeDb = 0.0;
    tpc.stereoLink = 1.0;
    tpc.rangeDb = 1000.0;
    tpc.adaptiveAttack = false;
    tpc.holdEnabled = true;
    tpc.holdInstantAttack = true;
    tpc.altReleaseTime = tp.altReleaseTime / 1000.0;
    tpc.releaseTime = tp.releaseTime / 1000.0;
    tpc.thresholdDb = tp.thresholdDb;
    tpc.makeupDb = tp.makeupDb;
    tpc.linearEnvelopeMix = tp.linearEnvelopeMix;
    tpc.useAltRelease = isOn (tp.useAltRelease);

    softSaturator.curveType = (int) readSlot (slots.softSatMode, 0.0f);
    safetyClipper.curveType = (int) safetyClipType;
    linkBalance();
    linkWeightStage();
    dither.mode = (int) readRaw (slots.ditherMode, 0.0f);
    // The exponent is a power of two, so 0 means a factor of 1 and no oversampling.
    dither.oversamplingOn = exponentOf (oversamplingExponent) > 0;
}

void VorlaneAudioProcessor::linkWeightStage()
{
    const auto& w = hiddenTuningValues.common.weight;
    auto& push = weightStage;
    // A control value of 0.5 gives an amount of 1.3; a missing slot gives 0.
    push.amount = readSlot (slots.weight, 0.0f) * 2.0f * 1.3f;
    push.stereoWidthPercent = w.stereoWidthPercent;
    push.inputGainDb = w.inputGainDb;
    push.downAttack = w.downAttack;
    push.downRelease = w.downRelease;
    push.downRatio = w.downRatio;
    push.downThresholdDb = w.downThresholdDb;
    // Kept outside the common weight set, so setModeParameters does not refresh it.
    push.downRangeDb = hiddenTuningValues.weightDownRangeDb;
    push.upAttack = w.upAttack;
    push.upRelease = w.upRelease;
    push.upRatio = w.upRatio;
    push.upThresholdDb = w.upThresholdDb;
    push.upRangeDb = w.upRangeDb;
    push.rmsCutoffHz = w.rmsCutoffHz;
    push.downRmsDetection = isOn (w.downRmsDetection);
    push.upRmsDetection = isOn (w.upRmsDetection);
    push.replaceDry = isOn (w.replaceDry);
    push.saturationMix = w.saturationMix;
    push.downCompressor.linearEnvelopeMix = w.downLinearEnvelopeMix;
    push.upCompressor.linearEnvelopeMix = w.upLinearEnvelopeMix;
}

void VorlaneAudioProcessor::linkBalance()
{
    const auto& b = hiddenTuningValues.common.balance;
    auto& analyser = balanceAnalyser;
    analyser.bandReferences = b.bandReferences;
    // The loop is bounded by the tuning's band count, so the analyser's array must be at least
    // that long.
    for (size_t band = 0; band < b.bandEnabled.size(); ++band)
        analyser.bandEnabled[band] = isOn (b.bandEnabled[band]);
    analyser.attackSeconds = b.attackSeconds;
    analyser.releaseSeconds = b.releaseSeconds;
    analyser.bandRangeDb = b.bandRangeDb;
    analyser.eqDelaySeconds = b.eqDelayMs / 1000.0f;
    analyser.eqQ = b.eqQ;
    analyser.analysisQ = b.analysisQ;
    analyser.averageChannels = isOn (b.averageChannels);
    analyser.makeUpGainDb = b.makeupGainDb;
    // A control value of 50 gives a weight of 3.
    analyser.correctionWeight = readSlot (slots.balance, 0.0f) * 0.06f;
    analyser.measuringEnabled = isOn (readSlot (balanceMeasurementSlot, 0.0f));
    // Counted at the host rate and cut to whole samples. getProcessingLatencyInSamples adds this
    // count while the balance stage is not bypassed, so a changed delay also changes the latency
    // to report.
    analyser.eqDelaySamples = (int) (analyser.eqDelaySeconds * currentSampleRate.load());
    analyser.highShelfQ = 0.71f;
    // Comes last so the design runs with the settings above already in place, not those of the
    // previous link.
    analyser.designAnalysisFilters();
}
