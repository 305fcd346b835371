#pragma once

#include <array>
#include <atomic>

// The hidden tuning values behind the six limiter modes. Times are in ms as
// the table gives them; switches are floats read as "on if not 0" or "on if
// above 0.5" where they are handed to the modules.
struct ModeTuning
{
    float mainLookAheadMs, clipDetectorOffset, clipPathBlend, preCompressorBypassed;

    struct GainComputer
    {
        float attackTime, altReleaseTime, releaseTime, thresholdDb, ratio, kneeDb, makeupDb, linearEnvelopeMix,
            adaptiveAttack, adaptiveAttackSlowTime, adaptiveAttackFastTime, useAltRelease, holdEnabled, holdTime,
            overTiming, overAttackMs, overReleaseMs, depthRelease, depthReleaseScale, depthReleaseMax, ratioBoost,
            ratioBoostAmount;
    } gainComputer;

    struct PreCompressor
    {
        float attackTime, releaseTime, ratio, kneeDb, rmsDetection, rmsCutoffHz, makeupDb, linearEnvelopeMix,
            adaptiveAttackSlowTime, adaptiveAttackFastTime, adaptiveAttackSlowDownTime, useAltRelease, holdTime,
            overAttackMs, overReleaseMs, depthReleaseScale, depthReleaseCurve, depthReleaseMax, ratioBoostAmount,
            autoReleaseHoldTime, sustainAttackTime, transientFastTime, transientSlowTime;
    } preCompressor;
};

// Values every mode writes alike; a few start from other construction values.
struct CommonTuning
{
    struct GainComputer
    {
        float adaptiveAttackSpeedUpTime, adaptiveAttackSlowDownTime, holdInstantAttack, depthReleaseCurve,
            depthReleaseFloor, depthReleaseMin, depthReleaseCap, autoRelease, autoReleaseFastTime, autoReleaseSlowTime,
            autoReleaseSlowGlide, autoReleaseFastGlide, autoReleaseMix, autoReleaseHold, autoReleaseHoldTime,
            transientAttack, transientAttackTime, sustainAttackTime, transientAttackMix, transientFastTime,
            transientSlowTime, transientSmoothTime, attackShape;
    } gainComputer;

    struct PreCompressor
    {
        float lookAheadMs, altReleaseTime, thresholdDb, adaptiveAttack, adaptiveAttackSpeedUpTime, holdEnabled,
            holdInstantAttack, overTiming, depthRelease, depthReleaseFloor, depthReleaseMin, depthReleaseCap,
            ratioBoost, autoRelease, autoReleaseFastTime, autoReleaseSlowTime, autoReleaseSlowGlide,
            autoReleaseFastGlide, autoReleaseMix, autoReleaseHold, transientAttack, transientAttackTime,
            transientAttackMix, transientSmoothTime, attackShape;
    } preCompressor;

    struct TruePeak
    {
        float lookAheadMs, altReleaseTime, releaseTime, thresholdDb, makeupDb, linearEnvelopeMix, useAltRelease;
    } truePeak;

    struct Weight
    {
        float stereoWidthPercent, inputGainDb, downAttack, downRelease, downRatio, downThresholdDb, upAttack,
            upRelease, upRatio, upThresholdDb, upRangeDb, rmsCutoffHz, downRmsDetection, upRmsDetection, replaceDry,
            saturationMix, downLinearEnvelopeMix, upLinearEnvelopeMix;
    } weight;

    struct Balance
    {
        std::array<float, 6> bandReferences, bandEnabled;
        float attackSeconds, releaseSeconds, bandRangeDb, eqDelayMs, eqQ, analysisQ, averageChannels, makeupGainDb;
    } balance;
};

struct HiddenTuningValues
{
    ModeTuning mode;
    CommonTuning common;

    // Never written by a mode.
    float truePeakStereoLinkPercent = 0.0f;
    float weightDownRangeDb = 10.0f;

    // Written by the assistant's commit on the message thread, hence atomic.
    std::atomic<float> balanceMeasurement { 0.0f };

    HiddenTuningValues();
};

enum class LimiterMode { clean, open, vivid, vibrant, hot, striking };

const ModeTuning& modeTuningFor (int modeIndex);
const CommonTuning& commonTuningForEveryMode();

// Mode-derived release scaling (see releaseFactor).
struct ModeRelease
{
    float scale = 1.0f;
    bool proportional = false;
    float longReleaseBoost = 1.0f;

    static ModeRelease forMode (int modeIndex);
};

// Factor E that ms release values are multiplied by (after conversion to s).
float releaseFactor (float release, const ModeRelease& modeRelease);
