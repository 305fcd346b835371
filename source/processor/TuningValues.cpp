/*
 * Holds the limiter's hidden tuning tables and the arithmetic that turns a release setting into a
 * factor. Each table row lists one field across all modes, and a column number picks out one
 * complete ModeTuning; seven such columns are built once and shared. A HiddenTuningValues object
 * starts from the construction column and the construction set of common values, while the two
 * lookup functions return the sets belonging to a running mode. Release is handled apart from the
 * tables: ModeRelease::forMode picks a mode's scaling, and releaseFactor applies it.
 */
#include "TuningValues.h"

#include <algorithm>
#include <cmath>

namespace
{
// Index of the last value in each row. It is one past the six modes, so it must move if a mode is
// added, along with the clamp in modeTuningFor.
constexpr int constructionColumn = 6;

// Rows list Clean, Open, Vivid, Vibrant, Hot, Striking, then the construction value.
ModeTuning makeModeColumn (int column)
{
    // Picks this column's value from a row: column 3 of the first row below gives 0.3. The column
    // must be 0 to 6, as nothing checks it. A row with too many values does not compile, but one
    // with too few does, and its missing tail reads as 0.
    auto v = [column] (std::array<float, 7> row) { return row[(size_t) column]; };
    // The braces zero every field, so a field added to the struct without a row here is 0 in every
    // mode.
    ModeTuning t {};
    t.mainLookAheadMs = v ({ 0.19f, 0.17f, 0.17f, 0.3f, 0.3f, 0.3f, 1 });
    t.clipDetectorOffset = v ({ 0, 0, 0, 1, 0, 0, 1 });
    t.clipPathBlend = v ({ 0, 0, 1, 0.038f, 0.109f, 0.463f, 0 });
    t.preCompressorBypassed = v ({ 0, 0, 0, 1, 1, 1, 1 });

    // Switches and the amounts beside them are separate rows. Open has holdTime 1.644 but
    // holdEnabled 0, so a value in a time or amount row does not show that its switch is on.
    auto& g = t.gainComputer;
    g.attackTime = v ({ 0, 0.39999998f, 0, 5.86f, 5.86f, 5.86f, 5 });
    g.altReleaseTime = v ({ 61.61f, 339.46f, 339.46f, 70, 70, 660.25f, 100 });
    g.releaseTime = v ({ 19.39f, 3.7099998f, 3.7099998f, 185, 88.8f, 88.8f, 200 });
    // The tiny negative entries are 0 dB in practice: as a linear gain they differ from 1 by about
    // 0.000000015, less than a float can show next to 1.
    g.thresholdDb = v ({ 0, -0.00000013411045f, -0.00000013411045f, 0, 0, 0, 0 });
    g.ratio = v ({ 102.6f, 102.6f, 102.6f, 91.75f, 91.75f, 91.75f, 1000 });
    g.kneeDb = v ({ 6, 6, 6, 1, 1, 1, 10 });
    g.makeupDb = v ({ 0, -0.00000013411045f, -0.00000013411045f, 0, 0, 0, 0 });
    g.linearEnvelopeMix = v ({ 0.03f, 0, 0, 0.5f, 0.25f, 0.15f, 0 });
    g.adaptiveAttack = v ({ 0, 0, 0, 1, 1, 1, 0 });
    g.adaptiveAttackSlowTime = v ({ 0, 0, 0, 5.89f, 5.89f, 5.76f, 5 });
    g.adaptiveAttackFastTime = v ({ 0, 0, 0, 5.33f, 5.3f, 5.26f, 2 });
    g.useAltRelease = v ({ 1, 0, 0, 0, 0, 0, 0 });
    g.holdEnabled = v ({ 1, 0, 1, 0, 0, 0, 0 });
    g.holdTime = v ({ 0.002f, 1.644f, 1.644f, 10, 10, 10, 10 });
    g.overTiming = v ({ 0, 0, 1, 0, 1, 1, 0 });
    g.overAttackMs = v ({ 0.17f, 0, 0, 2, 1.5f, 1.5f, 2 });
    g.overReleaseMs = v ({ 3.28f, 1000, 1000, 100, 100, 100, 100 });
    g.depthRelease = v ({ 1, 1, 1, 0, 0, 0, 0 });
    g.depthReleaseScale = v ({ 0.1f, 0.099999994f, 0.099999994f, 1, 0.66f, 0.66f, 1 });
    g.depthReleaseMax = v ({ 10, 1.18f, 1.18f, 10, 10, 10, 10 });
    g.ratioBoost = v ({ 0, 0, 1, 0, 0, 0, 0 });
    g.ratioBoostAmount = v ({ 0, 1, 1, 0, 0, 0, 0 });

    // In all these rows Vibrant, Hot and Striking repeat Clean's value, and those three columns
    // also have preCompressorBypassed at 1. Only Open, Vivid and the construction column differ.
    auto& p = t.preCompressor;
    p.attackTime = v ({ 0.97f, 0.78f, 0.78f, 0.97f, 0.97f, 0.97f, 5 });
    p.releaseTime = v ({ 39.9f, 47.96f, 47.96f, 39.9f, 39.9f, 39.9f, 200 });
    p.ratio = v ({ 16.66f, 3.76f, 3.76f, 16.66f, 16.66f, 16.66f, 1000 });
    p.kneeDb = v ({ 4.66f, 6.25f, 6, 4.66f, 4.66f, 4.66f, 10 });
    p.rmsDetection = v ({ 0, 1, 1, 0, 0, 0, 0 });
    p.rmsCutoffHz = v ({ 1000, 1000, 999.99994f, 1000, 1000, 1000, 1000 });
    p.makeupDb = v ({ 0, -0.00000013411045f, -0.00000013411045f, 0, 0, 0, 0 });
    p.linearEnvelopeMix = v ({ 0.5f, 0, 0, 0.5f, 0.5f, 0.5f, 0 });
    p.adaptiveAttackSlowTime = v ({ 5, 0.78f, 0.78f, 5, 5, 5, 5 });
    p.adaptiveAttackFastTime = v ({ 2, 0.76f, 0.76f, 2, 2, 2, 2 });
    p.adaptiveAttackSlowDownTime = v ({ 60, 60.000004f, 60.000004f, 60, 60, 60, 60 });
    p.useAltRelease = v ({ 1, 0, 1, 1, 1, 1, 0 });
    p.holdTime = v ({ 10.091f, 0.001f, 0.006f, 10.091f, 10.091f, 10.091f, 10 });
    p.overAttackMs = v ({ 0.39f, 0, 5, 0.39f, 0.39f, 0.39f, 2 });
    p.overReleaseMs = v ({ 32.96f, 0, 100, 32.96f, 32.96f, 32.96f, 100 });
    p.depthReleaseScale = v ({ 0.4f, 30, 30, 0.4f, 0.4f, 0.4f, 1 });
    p.depthReleaseCurve = v ({ 0, 1, 1, 0, 0, 0, 0 });
    p.depthReleaseMax = v ({ 10, 8.22f, 2.44f, 10, 10, 10, 10 });
    p.ratioBoostAmount = v ({ 0, 1, 1, 0, 0, 0, 0 });
    p.autoReleaseHoldTime = v ({ 10, 0.1f, 0.1f, 10, 10, 10, 10 });
    p.sustainAttackTime = v ({ 10, 5.6f, 5.6f, 10, 10, 10, 10 });
    p.transientFastTime = v ({ 0.5f, 0.19999999f, 0.19999999f, 0.5f, 0.5f, 0.5f, 0.5f });
    p.transientSlowTime = v ({ 5, 0.4f, 0.4f, 5, 5, 5, 5 });
    return t;
}

// Rows give the value every mode writes, then the construction value.
CommonTuning makeCommon (bool construction)
{
    // Chooses between the two sets: truePeak.releaseTime is 9.82 for the modes and 30 at
    // construction. Rows written with same have one value for both, so giving such a row a
    // separate starting value means changing it to v.
    auto v = [construction] (float everyCall, float atConstruction) { return construction ? atConstruction : everyCall; };
    auto same = [] (float value) { return value; };
    CommonTuning c {};

    auto& g = c.gainComputer;
    g.adaptiveAttackSpeedUpTime = v (100, 20);
    g.adaptiveAttackSlowDownTime = v (200, 60);
    g.holdInstantAttack = same (0);
    g.depthReleaseCurve = same (0);
    g.depthReleaseFloor = same (0);
    g.depthReleaseMin = same (1);
    g.depthReleaseCap = same (0);
    g.autoRelease = same (0);
    g.autoReleaseFastTime = same (50);
    g.autoReleaseSlowTime = same (200);
    g.autoReleaseSlowGlide = same (100);
    g.autoReleaseFastGlide = same (50);
    g.autoReleaseMix = same (1);
    g.autoReleaseHold = same (0);
    g.autoReleaseHoldTime = same (10);
    g.transientAttack = same (0);
    g.transientAttackTime = same (1);
    g.sustainAttackTime = same (10);
    g.transientAttackMix = same (1);
    g.transientFastTime = same (0.5f);
    g.transientSlowTime = same (5);
    g.transientSmoothTime = same (2);
    g.attackShape = same (0);

    auto& p = c.preCompressor;
    p.lookAheadMs = v (0.35f, 0);
    p.altReleaseTime = v (51.32f, 100);
    p.thresholdDb = v (-2, 0);
    p.adaptiveAttack = same (0);
    p.adaptiveAttackSpeedUpTime = same (20);
    p.holdEnabled = same (0);
    p.holdInstantAttack = same (0);
    p.overTiming = same (0);
    p.depthRelease = v (1, 0);
    p.depthReleaseFloor = same (0);
    p.depthReleaseMin = same (1);
    p.depthReleaseCap = same (0);
    p.ratioBoost = same (0);
    p.autoRelease = same (0);
    p.autoReleaseFastTime = same (50);
    p.autoReleaseSlowTime = same (200);
    p.autoReleaseSlowGlide = same (100);
    p.autoReleaseFastGlide = same (50);
    p.autoReleaseMix = same (1);
    p.autoReleaseHold = same (0);
    p.transientAttack = same (0);
    p.transientAttackTime = same (1);
    p.transientAttackMix = same (1);
    p.transientSmoothTime = same (2);
    p.attackShape = same (0);

    auto& t = c.truePeak;
    t.lookAheadMs = same (1);
    t.altReleaseTime = same (100);
    t.releaseTime = v (9.82f, 30);
    t.thresholdDb = same (0);
    t.makeupDb = same (-0.1f);
    t.linearEnvelopeMix = v (0.42f, 0.5f);
    t.useAltRelease = same (0);

    auto& w = c.weight;
    w.stereoWidthPercent = same (100);
    w.inputGainDb = same (0);
    w.downAttack = same (0.3f);
    w.downRelease = same (50);
    w.downRatio = same (10);
    w.downThresholdDb = same (-10);
    w.upAttack = v (13.42f, 13);
    w.upRelease = same (50);
    w.upRatio = v (4.3f, 10);
    w.upThresholdDb = same (0);
    w.upRangeDb = v (4.5f, 10);
    w.rmsCutoffHz = v (100, 1000);
    w.downRmsDetection = same (1);
    w.upRmsDetection = same (1);
    w.replaceDry = same (0);
    w.saturationMix = same (0.6f);
    w.downLinearEnvelopeMix = v (0.1f, 0);
    w.upLinearEnvelopeMix = v (0.1f, 0);

    auto& b = c.balance;
    // Both arrays are identical in the two sets. Their positions correspond: the first two bands
    // have references but are switched off, the last four are on.
    b.bandReferences = { 0.5f, 0.487f, 0.392f, 0.25f, 0.1212f, 0.121f };
    b.bandEnabled = { 0, 0, 1, 1, 1, 1 };
    b.attackSeconds = same (0.021f);
    b.releaseSeconds = same (0.101f);
    b.bandRangeDb = same (3.45f);
    b.eqDelayMs = same (2.1033f);
    b.eqQ = same (0.71f);
    b.analysisQ = same (0.71f);
    b.averageChannels = same (0);
    b.makeupGainDb = same (0.5f);
    return c;
}

// Position in the array is the mode index, with the construction column last, so the order of the
// calls below matters.
const std::array<ModeTuning, 7>& modeColumns()
{
    // Built on the first call; C++ makes that initialisation thread-safe, and later calls only
    // read. The references handed out from it stay valid until the program ends.
    static const std::array<ModeTuning, 7> columns { makeModeColumn (0), makeModeColumn (1), makeModeColumn (2),
                                                     makeModeColumn (3), makeModeColumn (4), makeModeColumn (5),
                                                     makeModeColumn (constructionColumn) };
    return columns;
}
} // namespace

// Copies the shared column, so later writes to this object's mode leave the table untouched. The
// starting values belong to no mode: the gain computer's ratio is 1000 here and about 92 to 103 in
// the six modes.
HiddenTuningValues::HiddenTuningValues()
    : mode (modeColumns()[constructionColumn]), common (makeCommon (true))
{
}

// Out-of-range indices fall to the nearest mode, so -1 gives Clean and 9 gives Striking. The upper
// limit of 5 also keeps callers from reaching the construction column.
const ModeTuning& modeTuningFor (int modeIndex)
{
    return modeColumns()[(size_t) std::clamp (modeIndex, 0, 5)];
}

const CommonTuning& commonTuningForEveryMode()
{
    static const CommonTuning common = makeCommon (false);
    return common;
}

// Three groups: Clean (0 and below), Open and Vivid (1 and 2), and the rest (3 and above). Indices
// outside 0 to 5 land in the same group as the mode modeTuningFor would clamp them to.
ModeRelease ModeRelease::forMode (int modeIndex)
{
    ModeRelease release;
    release.scale = modeIndex <= 0 ? 0.17368422f : (modeIndex <= 2 ? 0.060421053f : 1.0f);
    release.proportional = modeIndex == 1 || modeIndex == 2;
    release.longReleaseBoost = modeIndex <= 2 ? 5.0f : 1.0f;
    return release;
}

// Limits the release, scales it by mode, boosts the top of the range and halves the result. With
// release 10, Clean gives 9.9 * 0.17368422 + 0.1 = 1.819, times 5 is 9.097, so the factor is about
// 4.549. Vibrant, with scale and boost both 1, gives simply 5.
float releaseFactor (float release, const ModeRelease& modeRelease)
{
    // Must come before the clamp, which would let a NaN through. Infinity also takes this default
    // instead of becoming 10.
    const float r = std::isfinite (release) ? release : 0.1919192f;
    const float u = std::max (std::clamp (r, 0.0f, 10.0f), 0.1f);

    const float s = modeRelease.scale > 0.0f && std::isfinite (modeRelease.scale) ? modeRelease.scale : 1.0f;
    // The proportional form scales the whole value, so a release of 0.1 in Open becomes about
    // 0.006. The other form scales only the distance above 0.1, which keeps the shortest release
    // at 0.1 whatever the scale.
    float w = modeRelease.proportional ? s * u : (u - 0.1f) * s + 0.1f;

    const float b = modeRelease.longReleaseBoost > 0.0f && std::isfinite (modeRelease.longReleaseBoost)
                        ? modeRelease.longReleaseBoost : 1.0f;
    // The boost fades in from 8 to 10, so there is no jump at 8. With a boost of 5 the multiplier
    // is 1 at 8, 3 at 9 and 5 at 10.
    if (b != 1.0f && u > 8.0f)
        w *= (b - 1.0f) * std::min (1.0f, (u - 8.0f) * 0.5f) + 1.0f;

    // The floor keeps the factor above zero for a very small scale passed in by a caller; the
    // scales from forMode do not reach it.
    return 0.5f * std::max (w, 0.000001f);
}
