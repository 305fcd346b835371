/*
 * Checks the pure functions that turn a level or drive value into a bar size, including values
 * beyond both ends of each scale.
 */
#include <gtest/gtest.h>

#include "editor/MeterScales.h"

#include <cmath>

TEST (MeterScales, LevelBarsSpan18Point31DecibelsBelowFullScale)
{
    const float height = 300.0f;
    const std::pair<float, float> cases[] {
        { -6.0f, (18.31f - 6.0f) / 18.31f * height }, // about 67 %
        { 0.0f, height }, { 3.0f, height }, { -18.31f, 0.0f }, { -40.0f, 0.0f }, { -300.0f, 0.0f },
    };
    for (const auto& [level, expected] : cases)
        EXPECT_NEAR (MeterScales::levelBarHeight (level, height), expected, 1e-3f) << level;
    EXPECT_NEAR (MeterScales::levelBarHeight (-6.0f, 1.0f), 0.672f, 0.001f);

    // On a 300 high bar, -18.3 dB gives about 0.16 and is left out, while -18 gives about 5 and is
    // drawn.
    EXPECT_FALSE (MeterScales::isLevelBarDrawn (MeterScales::levelBarHeight (-18.3f, height)));
    EXPECT_TRUE (MeterScales::isLevelBarDrawn (MeterScales::levelBarHeight (-18.0f, height)));
}

TEST (MeterScales, DriveFillsLogarithmicallyUpTo1000AndIsEmptyWhileBypassed)
{
    // The expected values fit log10 (1 + 9 * drive / 1000): 1000 / 9 gives log10 (2), and 1000
    // gives log10 (10) = 1.
    const std::pair<float, float> cases[] {
        { 1000.0f / 9.0f, std::log10 (2.0f) }, // about 30 %
        { 1000.0f, 1.0f }, { 5000.0f, 1.0f }, { 0.0f, 0.0f }, { -5.0f, 0.0f },
    };
    for (const auto& [drive, expected] : cases)
        EXPECT_NEAR (MeterScales::driveFraction (drive, false), expected, 1e-5f) << drive;
    EXPECT_FLOAT_EQ (MeterScales::driveFraction (1000.0f, true), 0.0f);
}
