/*
 * Supplies named parameter sets for the chain as plain data. Two base lists, one setting the
 * stages to 5 and one bypassing those around the limiter, are extended by with() into the rows of
 * a table that configurations() returns by reference. A row names only what it changes and may
 * name a parameter twice, so it has to be applied front to back, over the defaults, with the last
 * value standing.
 */
#pragma once

#include <utility>
#include <vector>

// The chain's benchmark configurations, by parameter ID and plain value; the
// test suite runs each of them once under the audio-thread guard.
namespace ChainConfigurations
{
using Settings = std::vector<std::pair<const char*, float>>;

struct Configuration
{
    // Not owned: the characters must outlive the entry, as string literals do. The same holds for
    // the IDs in Settings.
    const char* name;
    Settings settings;
};

inline const Settings everyStageAtFive { { "threshold", 12.0f }, { "truePeakAware", 1.0f }, { "balance", 5.0f },
                                         { "softSat", 5.0f },    { "weight", 5.0f },        { "width", 5.0f } };

// Takes base by value, so the shared list stays unchanged, and appends without looking for
// duplicates. Adding weightBypassed 0 to limiterAlone leaves both 1 and 0 in the result, and the
// stage is engaged only because the 0 comes later.
inline Settings with (Settings base, const Settings& more)
{
    base.insert (base.end(), more.begin(), more.end());
    return base;
}

inline const Settings limiterAlone { { "balanceBypassed", 1.0f }, { "softSatBypassed", 1.0f }, { "weightBypassed", 1.0f },
                                     { "widthBypassed", 1.0f }, { "oversampling", 0.0f } };

inline const std::vector<Configuration>& configurations()
{
    // Built once, on the first call. The oversampling value is an exponent of two and not the
    // factor itself: 3 goes with x8, 5 with x32.
    static const std::vector<Configuration> table {
        { "defaults", {} },
        { "every_stage_at_5_x1", with (everyStageAtFive, { { "oversampling", 0.0f } }) },
        { "every_stage_at_5_x2", with (everyStageAtFive, { { "oversampling", 1.0f } }) },
        { "every_stage_at_5_x4", with (everyStageAtFive, { { "oversampling", 2.0f } }) },
        { "every_stage_at_5_x8", with (everyStageAtFive, { { "oversampling", 3.0f } }) },
        { "every_stage_at_5_x16", with (everyStageAtFive, { { "oversampling", 4.0f } }) },
        { "every_stage_at_5_x32", with (everyStageAtFive, { { "oversampling", 5.0f } }) },
        { "limiter_alone_true_peak_x1", with (limiterAlone, { { "truePeakAware", 1.0f } }) },
        { "everything_bypassed_x1", with (limiterAlone, { { "globalBypassed", 1.0f } }) },
        // Each stage on its own over the limiter alone without true peak, so a regression shows where it came from.
        { "stage_limiter_x1", limiterAlone },
        { "stage_true_peak_x1", with (limiterAlone, { { "truePeakAware", 1.0f } }) },
        { "stage_weight_5_x1", with (limiterAlone, { { "weightBypassed", 0.0f }, { "weight", 5.0f } }) },
        { "stage_weight_0_x1", with (limiterAlone, { { "weightBypassed", 0.0f } }) },
        { "stage_width_5_x1", with (limiterAlone, { { "widthBypassed", 0.0f }, { "width", 5.0f } }) },
        { "stage_balance_5_x1", with (limiterAlone, { { "balanceBypassed", 0.0f }, { "balance", 5.0f } }) },
        { "stage_balance_0_x1", with (limiterAlone, { { "balanceBypassed", 0.0f } }) },
        { "stage_soft_sat_5_x1", with (limiterAlone, { { "softSatBypassed", 0.0f }, { "softSat", 5.0f } }) },
        { "stage_soft_sat_0_x1", with (limiterAlone, { { "softSatBypassed", 0.0f } }) },
        { "stage_oversampling_x2", with (limiterAlone, { { "oversampling", 1.0f } }) },
        { "stage_oversampling_x32", with (limiterAlone, { { "oversampling", 5.0f } }) },
        { "stage_dither_x1", with (limiterAlone, { { "ditherMode", 2.0f } }) },
    };
    return table;
}

} // namespace ChainConfigurations
