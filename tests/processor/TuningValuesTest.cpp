/*
 * Pins the numbers behind the limiter modes: the factor computed from the release setting, the
 * table of figures for each mode, and what a processor holds before and after a mode is written.
 * Expected values are spelled out in the tests, so a change to the tuning tables has to be
 * repeated here.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/TuningValues.h"

TEST (ReleaseFactor, FollowsTheModeScalingAndTheLongReleaseBoost)
{
    struct Case { int mode; float release; float expected; };
    // The factor is half the scaled release. Modes 1 and 2 scale without the 0.1 offset of mode 0,
    // so release 9 in mode 2 gives 9 x 0.060421053 x 3 / 2 = 0.8156842.
    const Case cases[] = {
        { 0, 2.0f, 0.215f },          // (1.9 x 0.17368422 + 0.1) / 2
        { 1, 2.0f, 0.060421053f },
        { 2, 2.0f, 0.060421053f },
        { 3, 2.0f, 1.0f },
        { 4, 2.0f, 1.0f },
        { 5, 2.0f, 1.0f },
        { 0, 10.0f, 4.5486846f },     // boosted five times at the top of the range
        { 2, 9.0f, 0.8156842f },      // half way into the boost: x3
        { 4, 9.0f, 4.5f },            // no boost above Vivid
        { 0, 0.0f, 0.05f },           // release floor of 0.1
        { 3, 25.0f, 5.0f },           // clamped to 10
        { 3, std::numeric_limits<float>::quiet_NaN(), 0.5f * 0.1919192f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (releaseFactor (c.release, ModeRelease::forMode (c.mode)), c.expected, 1.0e-5f)
            << "mode " << c.mode << " release " << c.release;
}

TEST (ReleaseFactor, BadModeScalingCountsAsOne)
{
    ModeRelease broken;
    broken.scale = std::numeric_limits<float>::infinity();
    broken.longReleaseBoost = -2.0f;
    // With the infinite scale taken as one, release 4 gives 4 x 1 / 2 = 2.
    EXPECT_FLOAT_EQ (releaseFactor (4.0f, broken), 2.0f);
}

TEST (LimiterModes, ColumnsHoldTheirModesFigures)
{
    struct Case { int mode; float lookAhead, clipBlend, release, ratio, knee; bool preCompressorBypassed; };
    const Case cases[] = {
        { 0, 0.19f, 0.0f, 19.39f, 102.6f, 6.0f, false },
        { 1, 0.17f, 0.0f, 3.7099998f, 102.6f, 6.0f, false },
        { 2, 0.17f, 1.0f, 3.7099998f, 102.6f, 6.0f, false },
        { 3, 0.3f, 0.038f, 185.0f, 91.75f, 1.0f, true },
        { 4, 0.3f, 0.109f, 88.8f, 91.75f, 1.0f, true },
        { 5, 0.3f, 0.463f, 88.8f, 91.75f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        const auto& t = modeTuningFor (c.mode);
        SCOPED_TRACE (c.mode);
        EXPECT_FLOAT_EQ (t.mainLookAheadMs, c.lookAhead);
        EXPECT_FLOAT_EQ (t.clipPathBlend, c.clipBlend);
        EXPECT_FLOAT_EQ (t.gainComputer.releaseTime, c.release);
        EXPECT_FLOAT_EQ (t.gainComputer.ratio, c.ratio);
        EXPECT_FLOAT_EQ (t.gainComputer.kneeDb, c.knee);
        // The switch is stored as a float and counts as on above 0.5.
        EXPECT_EQ (t.preCompressorBypassed > 0.5f, c.preCompressorBypassed);
    }
    // A mode index outside 0 to 5 still gets a column: -3 reads the figure of mode 0.
    EXPECT_FLOAT_EQ (modeTuningFor (-3).gainComputer.releaseTime, 19.39f);
    EXPECT_FLOAT_EQ (modeTuningFor (9).gainComputer.altReleaseTime, 660.25f);
}

TEST (LimiterModes, ConstructionValuesHoldUntilTheFirstModeIsWritten)
{
    VorlaneAudioProcessor processor;
    // A reference, so the checks after setModeParameters see the newly written values and not a
    // copy of the old ones.
    const auto& t = processor.hiddenTuningValues;
    EXPECT_FLOAT_EQ (t.mode.mainLookAheadMs, 1.0f);
    EXPECT_FLOAT_EQ (t.mode.gainComputer.ratio, 1000.0f);
    EXPECT_FLOAT_EQ (t.common.gainComputer.adaptiveAttackSpeedUpTime, 20.0f);
    EXPECT_FLOAT_EQ (t.common.truePeak.releaseTime, 30.0f);
    EXPECT_FLOAT_EQ (t.common.weight.upRatio, 10.0f);
    // Lies outside the mode indices 0 to 5, so it can't be mistaken for a mode already applied.
    EXPECT_EQ (processor.lastAppliedMode.load(), -9999.0f);

    processor.setModeParameters();
    EXPECT_FLOAT_EQ (t.mode.mainLookAheadMs, 0.17f) << "default mode is Vivid";
    EXPECT_FLOAT_EQ (t.common.gainComputer.adaptiveAttackSpeedUpTime, 100.0f);
    EXPECT_FLOAT_EQ (t.common.truePeak.releaseTime, 9.82f);
    EXPECT_FLOAT_EQ (t.common.weight.upRatio, 4.3f);
    EXPECT_FLOAT_EQ (t.weightDownRangeDb, 10.0f);
    EXPECT_FLOAT_EQ (processor.modeRelease.scale, 0.060421053f);
    // Proportional means that the release is multiplied by the scale with no offset added, as in
    // the rows for modes 1 and 2 above.
    EXPECT_TRUE (processor.modeRelease.proportional);
    EXPECT_FLOAT_EQ (processor.modeRelease.longReleaseBoost, 5.0f);
}

TEST (LimiterModes, WritingAModeClearsTheBalanceMeasurementSwitch)
{
    VorlaneAudioProcessor processor;
    // Set to one first, so that the zero found later must come from writing the mode.
    processor.balanceMeasurementSlot->store (1.0f);
    // A normalised 1.0 is the top of the parameter's range, which is mode 5 here.
    processor.apvts.getParameter ("modeChoice")->setValueNotifyingHost (1.0f);
    processor.setModeParameters();
    EXPECT_FLOAT_EQ (processor.hiddenTuningValues.mode.gainComputer.releaseTime, 88.8f);
    EXPECT_EQ (processor.balanceMeasurementSlot->load(), 0.0f);
    // Modes 4 and 5 share the release time of 88.8, so only the index tells which of them was
    // applied.
    EXPECT_EQ (processor.currentModeIndex(), 5);
}
