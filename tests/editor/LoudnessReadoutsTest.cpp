/*
 * Checks how loudness numbers become text and when a shown number is kept, replaced or emptied.
 * Readings go in through update(), which skips those without a value; reset() and clearTruePeak()
 * take values away, and countTick() ends the empty time after a reset.
 */
#include <gtest/gtest.h>

#include "editor/LoudnessReadouts.h"

TEST (LoudnessReadouts, NumbersAreRoundedToTenthsInSinglePrecisionWithoutNegativeZero)
{
    // Ties go to the even digit: 1.25 is scaled to 12.5, becomes 12 and reads "1.2". The value
    // -0.05 becomes a negative zero, which has to lose its sign.
    const std::pair<float, const char*> cases[] {
        { -14.3f, "-14.3" }, { -8.0f, "-8.0" }, { -0.04f, "0.0" }, { 0.04f, "0.0" }, { -0.05f, "0.0" },
        { -0.35f, "-0.4" }, // -3.5 in float, halves to even
        { -0.25f, "-0.2" }, { -0.26f, "-0.3" }, { 1.25f, "1.2" }, { -23.96f, "-24.0" }, { 3.0f, "3.0" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (LoudnessReadouts::formatOneDecimal (value), text) << value;
}

TEST (LoudnessReadouts, AReadingWithoutAValueKeepsWhatIsShown)
{
    LoudnessReadouts readouts;
    EXPECT_EQ (readouts.shortTermText(), "-");
    EXPECT_EQ (readouts.integratedText(), "-");
    EXPECT_EQ (readouts.truePeakText(), "-");

    readouts.update (0.0f, -300.0f, -100.0f);
    EXPECT_EQ (readouts.shortTermText(), "-") << "exactly 0 LUFS is no value";
    EXPECT_EQ (readouts.truePeakText(), "-");

    readouts.update (-14.3f, -16.04f, -0.35f);
    EXPECT_EQ (readouts.shortTermText(), "-14.3");
    EXPECT_EQ (readouts.integratedText(), "-16.0");
    EXPECT_EQ (readouts.truePeakText(), "-0.4");

    // Readings at the floor, below it or at exactly 0 LUFS all leave the earlier numbers standing.
    readouts.update (-300.0f, 0.0f, -100.0f);
    readouts.update (-301.0f, -1000.0f, -120.0f);
    EXPECT_EQ (readouts.shortTermText(), "-14.3");
    EXPECT_EQ (readouts.integratedText(), "-16.0");
    EXPECT_EQ (readouts.truePeakText(), "-0.4");

    // Just above the floors a reading counts again. The -0.04 is accepted because it isn't exactly
    // 0, though it is shown as "0.0".
    readouts.update (-299.9f, -0.04f, -99.9f);
    EXPECT_EQ (readouts.shortTermText(), "-299.9");
    EXPECT_EQ (readouts.integratedText(), "0.0");
    EXPECT_EQ (readouts.truePeakText(), "-99.9");
}

TEST (LoudnessReadouts, TheResetShowsNothingForTenTicksThenDashesUntilAMeterDelivers)
{
    LoudnessReadouts readouts;
    readouts.update (-14.3f, -16.0f, -1.0f);
    readouts.reset();
    EXPECT_FLOAT_EQ (readouts.shortTermLufs(), -300.0f);
    EXPECT_FLOAT_EQ (readouts.integratedLufs(), -300.0f);
    EXPECT_FLOAT_EQ (readouts.truePeakDb(), -100.0f);

    for (int tick = 0; tick < 10; ++tick)
    {
        EXPECT_EQ (readouts.shortTermText(), "") << tick;
        EXPECT_EQ (readouts.integratedText(), "") << tick;
        EXPECT_EQ (readouts.truePeakText(), "") << tick;
        readouts.countTick();
    }
    // No reading came during the hold, so the text changes from empty to the dash of a fresh
    // object.
    EXPECT_EQ (readouts.shortTermText(), "-");
    EXPECT_EQ (readouts.truePeakText(), "-");
}

TEST (LoudnessReadouts, TruePeakAwareClearsOnlyTheTruePeak)
{
    LoudnessReadouts readouts;
    readouts.update (-14.3f, -16.0f, -1.0f);
    readouts.clearTruePeak();
    EXPECT_EQ (readouts.truePeakText(), "-");
    EXPECT_EQ (readouts.shortTermText(), "-14.3");
}
