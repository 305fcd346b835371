/*
 * Drives MeterBallistics with hand-made tick lengths and readings, so that no real clock or audio
 * is needed, and checks what its meters show. Peaks given to tick() are gathered over a
 * publication period. A publication sets the level a meter falls towards, and the flags in the
 * readings choose how fast it falls. The level tests therefore first feed enough ticks to publish
 * a known level and only then measure a fall. The later tests cover the gain reduction smoothing,
 * the clock, and the repaint interval that adapts to the measured tick spacing.
 */
#include <gtest/gtest.h>

#include "editor/MeterBallistics.h"

#include <vector>

namespace
{
using Readings = MeterBallistics::Readings;
// Indexes into levelPeaksDb, whose order is left and right input, then left and right output.
// peaks() gives both channels of a pair the same value, so one index stands for each pair.
constexpr int inputL = 0, outputL = 2;

// Never marks a pause, however long the step. A test that needs a pause builds the TickTime by
// hand, as { 2500.0, true }.
MeterBallistics::TickTime every (double ms)
{
    return { ms, false };
}

Readings peaks (float inputDb, float outputDb)
{
    Readings readings;
    readings.levelPeaksDb = { inputDb, inputDb, outputDb, outputDb };
    return readings;
}

// Leaves the peak fields as Readings initialises them, which the meters take as no new peak. A run
// of such ticks counts as silence, and the 31st in a row lowers the floor to -100, so keep shorter
// runs where the floor must stay.
Readings nothingNew (bool transportRunning = true, bool slowLights = false, bool matchGainOn = false)
{
    Readings readings;
    readings.transportRunning = transportRunning;
    readings.slowLights = slowLights;
    readings.matchGainOn = matchGainOn;
    return readings;
}

// Shows -20 dBFS on every meter, then publishes -40 so the meters have somewhere to fall to.
void settleAtMinus20ThenPublishMinus40 (MeterBallistics& meters, const Readings& flags)
{
    // Four ticks of 16 ms make 64 ms, enough for one publication, whereas three (48 ms) are not.
    // Both loops rely on this: the first ends with -20 published, the second with -40.
    for (int i = 0; i < 4; ++i)
        meters.tick (every (16), peaks (-20.0f, -20.0f));
    auto lower = peaks (-40.0f, -40.0f);
    // Only the flags are copied, because taking the whole of the caller's readings would replace
    // the -40 dB peaks.
    lower.transportRunning = flags.transportRunning;
    lower.slowLights = flags.slowLights;
    lower.matchGainOn = flags.matchGainOn;
    // The publication comes on the last of these ticks, so the meters are still near -20 on return
    // and have almost the full 20 dB left to fall.
    for (int i = 0; i < 4; ++i)
        meters.tick (every (16), lower);
}

Readings lowerPeaks (bool matchGainOn)
{
    auto readings = peaks (-40.0f, -40.0f);
    readings.matchGainOn = matchGainOn;
    return readings;
}

// One row of the fall table: the flags held during the fall, the meter observed and the rate
// expected of it in dB per second.
struct FallCase
{
    const char* name;
    Readings flags;
    int meter;
    float dbPerSecond;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name when a
// case fails, instead of the raw bytes of the struct.
void PrintTo (const FallCase& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST (MeterBallistics, APeakIsShownAtTheNextPublicationNotBefore)
{
    MeterBallistics meters (1.0);
    meters.tick (every (16), peaks (-20.0f, -30.0f));
    meters.tick (every (16), nothingNew());
    meters.tick (every (16), nothingNew());
    EXPECT_LT (meters.shownLevelDb (inputL), -99.0f) << "48 ms gathered: nothing published yet";

    // The fourth tick brings the gathered time to 64 ms. It carries no peak itself, so the values
    // shown must have been kept from the first tick.
    meters.tick (every (16), nothingNew());
    EXPECT_FLOAT_EQ (meters.shownLevelDb (inputL), -20.0f);
    EXPECT_FLOAT_EQ (meters.shownLevelDb (outputL), -30.0f);
    EXPECT_FLOAT_EQ (meters.publishedLevelDb (outputL), -30.0f);
}

TEST (MeterBallistics, TheLoudestPeakOfAPublicationPeriodWins)
{
    MeterBallistics meters (1.0);
    meters.tick (every (20), peaks (-30.0f, -30.0f));
    meters.tick (every (20), peaks (-6.0f, -12.0f));
    // The third tick completes 60 ms and publishes. Its own -24 is neither the first nor the
    // loudest value, so showing -6 proves that the maximum was kept across the period.
    meters.tick (every (20), peaks (-24.0f, -24.0f));
    EXPECT_FLOAT_EQ (meters.shownLevelDb (inputL), -6.0f);
    EXPECT_FLOAT_EQ (meters.shownLevelDb (outputL), -12.0f);
}

TEST (MeterBallistics, ALongWaitPublishesOnceAndThenWaitsAWholePeriod)
{
    MeterBallistics meters (1.0);
    meters.tick (every (16), peaks (-20.0f, -20.0f));
    // 416 ms would hold several periods. If the excess were carried over, the next 16 ms tick
    // would publish -3 at once; it must still show -10.
    meters.tick (every (400), peaks (-10.0f, -10.0f));
    EXPECT_FLOAT_EQ (meters.shownLevelDb (inputL), -10.0f);
    meters.tick (every (16), peaks (-3.0f, -3.0f));
    EXPECT_FLOAT_EQ (meters.shownLevelDb (inputL), -10.0f) << "the remaining hold time was dropped";
}

class MeterFall : public ::testing::TestWithParam<FallCase> {};

TEST_P (MeterFall, FallsAtTheRateOfItsTransportAndLightsAndNeverBelowThePublishedPeak)
{
    const auto& row = GetParam();
    MeterBallistics meters (1.0);
    settleAtMinus20ThenPublishMinus40 (meters, row.flags);
    // Read back rather than assumed to be -20, since the tick that published -40 may already have
    // moved the meter.
    const auto before = meters.shownLevelDb (row.meter);

    // These ticks bring no new peaks, but 25 is below the 31 that would lower the floor, so -40
    // stays the limit. At 8.6 dB per second the meter ends near -28.6; at 40 it would pass -40 and
    // is stopped there.
    for (int i = 0; i < 25; ++i)
        meters.tick (every (40), row.flags);
    // dt is clamped to 50 ms per tick, so 25 ticks of 40 ms fall for exactly one second.
    EXPECT_NEAR (meters.shownLevelDb (row.meter), std::max (before - row.dbPerSecond, -40.0f), 0.01f);

    // Peaks of -40 now keep arriving, because 1000 silent ticks would drop the floor to -100. The
    // 40 seconds simulated are enough for the slowest row, which needs about 20 s to cover 20 dB
    // at 1 dB per second.
    auto stillArriving = row.flags;
    stillArriving.levelPeaksDb.fill (-40.0f);
    for (int i = 0; i < 1000; ++i)
        meters.tick (every (40), stillArriving);
    EXPECT_FLOAT_EQ (meters.shownLevelDb (row.meter), -40.0f);
}

namespace
{
// Leaves match gain off, as its fast output fall would hide the rates in the table below.
Readings flags (bool transportRunning, bool slowLights)
{
    return nothingNew (transportRunning, slowLights);
}
} // namespace

// With the transport stopped the fall is faster, and slow lights reduce both rates: 8.6 becomes 1
// and 40 becomes 15 dB per second. Input and output rows with the same flags expect the same rate.
INSTANTIATE_TEST_SUITE_P (
    MeterBallistics, MeterFall,
    ::testing::Values (FallCase { "input, transport running", flags (true, false), inputL, 8.6f },
                       FallCase { "input, transport stopped", flags (false, false), inputL, 40.0f },
                       FallCase { "input, slow lights, running", flags (true, true), inputL, 1.0f },
                       FallCase { "input, slow lights, stopped", flags (false, true), inputL, 15.0f },
                       FallCase { "output, transport running", flags (true, false), outputL, 8.6f },
                       FallCase { "output, transport stopped", flags (false, false), outputL, 40.0f },
                       FallCase { "output, slow lights, running", flags (true, true), outputL, 1.0f }));

TEST (MeterBallistics, BelowMinus60TheFastRateHoldsEvenWhileTheTransportRuns)
{
    MeterBallistics meters (1.0);
    for (int i = 0; i < 4; ++i)
        meters.tick (every (16), peaks (-50.0f, -50.0f));
    for (int i = 0; i < 4; ++i)
        meters.tick (every (16), peaks (-90.0f, -90.0f));
    const auto before = meters.shownLevelDb (inputL);
    for (int i = 0; i < 5; ++i)
        meters.tick (every (40), peaks (-90.0f, -90.0f));
    // Five ticks of 40 ms are 0.2 s, so 40 dB per second gives a fall of 8 dB. The meter is then
    // near -58, still above -60, so it is the published -90 and not the level shown that selects
    // the fast rate.
    EXPECT_NEAR (meters.shownLevelDb (inputL), before - 0.2f * 40.0f, 0.01f);
}

TEST (MeterBallistics, ThirtyOneSilentTicksDropTheFloorToMinus100)
{
    MeterBallistics meters (1.0);
    for (int i = 0; i < 4; ++i)
        meters.tick (every (16), peaks (-20.0f, -20.0f));
    // The count starts after the last tick that brought a peak. Thirty silent ticks must change
    // nothing, and the next one is the boundary under test.
    for (int i = 0; i < 30; ++i)
        meters.tick (every (16), nothingNew());
    EXPECT_FLOAT_EQ (meters.publishedLevelDb (inputL), -20.0f);
    EXPECT_FLOAT_EQ (meters.shownLevelDb (inputL), -20.0f) << "held at the last published peak";

    meters.tick (every (16), nothingNew());
    for (int k = 0; k < MeterBallistics::numLevelMeters; ++k)
        EXPECT_FLOAT_EQ (meters.publishedLevelDb (k), -100.0f);
    // 200 ticks of 16 ms are 3.2 s. The 80 dB from -20 to -100 take 2 s at 40 dB per second but
    // more than 9 s at 8.6, so reaching the floor also shows that the fast rate applies.
    for (int i = 0; i < 200; ++i)
        meters.tick (every (16), nothingNew());
    EXPECT_FLOAT_EQ (meters.shownLevelDb (inputL), -100.0f);
}

TEST (MeterBallistics, MatchGainOnLetsTheOutputMetersFallFastFor28Ticks)
{
    MeterBallistics meters (1.0);
    settleAtMinus20ThenPublishMinus40 (meters, nothingNew());
    const auto outputBefore = meters.shownLevelDb (outputL);
    const auto inputBefore = meters.shownLevelDb (inputL);

    // Switching match gain on takes effect in the same tick: the output falls 150 * 0.016 = 2.4
    // dB, while the input keeps its usual 8.6 * 0.016, about 0.14 dB.
    meters.tick (every (16), nothingNew (true, false, true));
    EXPECT_NEAR (meters.shownLevelDb (outputL), outputBefore - 150.0f * 0.016f, 1e-3f);
    EXPECT_NEAR (meters.shownLevelDb (inputL), inputBefore - 8.6f * 0.016f, 1e-3f);

    // Peaks below the shown level keep arriving, so the silence rule never lowers the floor.
    MeterBallistics timed (1.0);
    // A second instance, stepped by 1 ms, loses only 0.15 dB per fast tick. All 28 then take 4.2
    // dB and stay well clear of the -40 floor; at 16 ms the floor would be reached after a few
    // ticks and hide where the window ends.
    settleAtMinus20ThenPublishMinus40 (timed, nothingNew());
    timed.tick (every (1), lowerPeaks (true));
    float level = timed.shownLevelDb (outputL);
    // Starts at 1 because the tick above was the first of the 28. The window is counted in ticks,
    // not in elapsed time.
    for (int i = 1; i < 28; ++i)
        timed.tick (every (1), lowerPeaks (true));
    EXPECT_NEAR (timed.shownLevelDb (outputL), level - 27 * 0.15f, 1e-3f);
    level = timed.shownLevelDb (outputL);
    timed.tick (every (1), lowerPeaks (true));
    EXPECT_NEAR (timed.shownLevelDb (outputL), level - 0.0086f, 1e-4f) << "the 29th tick is slow again";

    // One tick with the flag off is enough to arm the window again; leaving it on never restarts
    // it.
    timed.tick (every (1), lowerPeaks (false));
    level = timed.shownLevelDb (outputL);
    timed.tick (every (1), lowerPeaks (true));
    EXPECT_NEAR (timed.shownLevelDb (outputL), level - 0.15f, 1e-4f) << "off and on again restarts it";
}

namespace
{
// A negative value means that no new reading arrived, so the meters keep what they show. Zero is a
// real reading and makes them fall.
Readings gainReduction (float left, float right, bool slowLights = false, bool bypassed = false)
{
    Readings readings;
    readings.gainReductionPeaksDb = { left, right };
    readings.slowLights = slowLights;
    readings.bypassed = bypassed;
    return readings;
}
} // namespace

TEST (MeterBallistics, GainReductionRisesAndFallsByTheDisplaysCoefficients)
{
    struct Case
    {
        const char* name;
        std::vector<Readings> ticks;
        float emblem, glowLeft, glowRight;
    };
    // Part of the gap closed per tick in a slow fall below 2 dB. It grows as the level sinks: at
    // 0.45 dB it is 0.018 + 0.037 * 0.775, about 0.0467, so the glow goes from 0.45 to about
    // 0.429.
    const float slowFallBelow2 = 0.018f + 0.037f * (2.0f - 0.45f) / 2.0f;
    // A rise closes a fixed part of the gap: 0.88 for the emblem and 0.45 for the glow, or 0.16
    // and 0.11 with slow lights. The emblem follows the louder channel, so 6 and 2 dB give 6 *
    // 0.88 = 5.28, while the glow treats the sides apart and gives 2.7 and 0.9.
    const Case cases[] {
        { "0 to 6 dB in one tick", { gainReduction (6.0f, 2.0f) }, 5.28f, 2.7f, 0.9f },
        { "slow lights rise", { gainReduction (6.0f, 6.0f, true) }, 0.96f, 0.66f, 0.66f },
        { "nothing new keeps the values", { gainReduction (6.0f, 6.0f), gainReduction (-1.0f, -1.0f) }, 5.28f, 2.7f, 2.7f },
        { "fall to 0", { gainReduction (6.0f, 6.0f), gainReduction (0.0f, 0.0f) }, 5.28f * 0.08f, 2.7f * 0.65f, 2.7f * 0.65f },
        { "rises of 0.05 dB or less are ignored", { gainReduction (0.05f, 0.05f) }, 0.0f, 0.0f, 0.0f },
        { "the glow meter ignores rises of 0.5 dB or less", { gainReduction (0.3f, 0.5f) }, 0.44f, 0.0f, 0.0f },
        { "slow lights fall, faster below 2 dB", { gainReduction (1.0f, 1.0f), gainReduction (0.0f, 0.0f, true) },
          0.88f * 0.975f, 0.45f * (1.0f - slowFallBelow2), 0.45f * (1.0f - slowFallBelow2) },
        { "bypassed reads 0 at once", { gainReduction (6.0f, 6.0f), gainReduction (6.0f, 6.0f, false, true) }, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& row : cases)
    {
        // A fresh instance for each row, since the values are smoothed from tick to tick and would
        // carry over into the next case.
        MeterBallistics meters (1.0);
        for (const auto& readings : row.ticks)
        {
            meters.tick (every (16), readings);
        }
        EXPECT_NEAR (meters.emblemGainReductionDb(), row.emblem, 1e-4f) << row.name;
        EXPECT_NEAR (meters.glowGainReductionDb (0), row.glowLeft, 1e-4f) << row.name;
        EXPECT_NEAR (meters.glowGainReductionDb (1), row.glowRight, 1e-4f) << row.name;
    }
}

TEST (MeterBallistics, TheFirstTickUsesTheTimeSinceConstructionAndAPauseIsLongerThanTwoSeconds)
{
    MeterBallistics meters (1000.0);
    const auto first = meters.advanceClock (1030.0);
    EXPECT_DOUBLE_EQ (first.dtMs, 30.0);
    EXPECT_FALSE (first.isPause);
    // Each call measures from the previous one, so this step is 3030 - 1030 = 2000 ms. The limit
    // itself does not count as a pause.
    EXPECT_FALSE (meters.advanceClock (3030.0).isPause) << "exactly 2 s";
    const auto pause = meters.advanceClock (5530.0);
    EXPECT_DOUBLE_EQ (pause.dtMs, 2500.0);
    EXPECT_TRUE (pause.isPause);

    // A start time of 0 counts as unknown. Without that rule the first step would be 5000 ms and
    // be taken for a pause; a nominal 16 ms is used instead.
    MeterBallistics unknownStart (0.0);
    const auto guessed = unknownStart.advanceClock (5000.0);
    EXPECT_DOUBLE_EQ (guessed.dtMs, 16.0);
    EXPECT_FALSE (guessed.isPause);
}

TEST (MeterBallistics, RepaintIntervalRisesAtOnceAndFallsOnlyAfter91QualifyingTicks)
{
    MeterBallistics meters (1.0);
    // The first 60 ticks are warm-up. Their 100 ms spacing must not enter the average, which stays
    // at 16.
    for (int i = 0; i < 60; ++i)
        meters.tick (every (100), nothingNew());
    EXPECT_EQ (meters.repaintInterval(), 1) << "warm-up keeps 1 whatever the timing";
    EXPECT_DOUBLE_EQ (meters.smoothedTickIntervalMs(), 16.0);

    int ticks = 0;
    // The average moves gradually, so the loop runs until it passes 24 instead of assuming a tick
    // count. The limit of 100 ends the test if it never does.
    while (meters.smoothedTickIntervalMs() <= 24.0 && ticks < 100)
    {
        EXPECT_EQ (meters.repaintInterval(), 1);
        meters.tick (every (30), nothingNew());
        ++ticks;
    }
    EXPECT_EQ (meters.repaintInterval(), 2) << "the tick that passes 24 ms raises it";

    // 23 ms lies in the band between 22 and 24: neither raise nor lower.
    for (int i = 0; i < 300; ++i)
        meters.tick (every (23), nothingNew());
    EXPECT_EQ (meters.repaintInterval(), 2);

    int below = 0;
    while (meters.repaintInterval() == 2 && below < 1000)
    {
        meters.tick (every (16), nothingNew());
        // Counts only ticks whose average has come down to 22 or less, because the first 16 ms
        // ticks still carry the earlier 23 ms. The interval drops on the 91st such tick, and that
        // tick is counted too.
        if (meters.smoothedTickIntervalMs() <= 22.0)
            ++below;
    }
    EXPECT_EQ (below, 91);
    EXPECT_EQ (meters.repaintInterval(), 1);
}

TEST (MeterBallistics, RepaintsEveryIntervalTicksAndAPauseOrRestartWarmsUpAgain)
{
    MeterBallistics meters (1.0);
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE (meters.tick (every (16), nothingNew()));
    for (int i = 0; i < 200; ++i)
        meters.tick (every (60), nothingNew());
    ASSERT_EQ (meters.repaintInterval(), 3);
    int repaints = 0;
    // tick() returns whether to repaint. Thirty is a multiple of the interval 3, so exactly 10
    // repaints come out wherever in the cycle the count begins.
    for (int i = 0; i < 30; ++i)
        repaints += meters.tick (every (60), nothingNew()) ? 1 : 0;
    EXPECT_EQ (repaints, 10);

    // The pause resets the interval at once and also counts as a warm-up tick. The 59 that follow
    // complete the 60, and only the next one moves the average away from 16.
    meters.tick ({ 2500.0, true }, nothingNew());
    EXPECT_EQ (meters.repaintInterval(), 1);
    for (int i = 1; i < 60; ++i)
        meters.tick (every (60), nothingNew());
    EXPECT_EQ (meters.repaintInterval(), 1) << "the pause tick was the first of 60";
    meters.tick (every (60), nothingNew());
    EXPECT_GT (meters.smoothedTickIntervalMs(), 16.0);

    meters.restartWarmup();
    meters.tick (every (60), nothingNew());
    EXPECT_DOUBLE_EQ (meters.smoothedTickIntervalMs(), 16.0);
}
