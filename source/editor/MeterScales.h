#pragma once

// How far the painted bars fill: the level meters span -18.31 to 0 dBFS, the drive bar rises on a
// logarithmic scale up to a drive level of 1000.
class MeterScales
{
public:
    MeterScales() = delete;

    static constexpr float levelMeterRangeDb = 18.31f;
    static constexpr float fullDriveLevel = 1000.0f;

    // Bar height in pixels for a meter of the given height; levels above 0 dBFS show full.
    static float levelBarHeight (float levelDb, float meterHeight) noexcept;
    // A bar this low is not drawn.
    static bool isLevelBarDrawn (float barHeight) noexcept { return barHeight > 0.5f; }

    // 0 to 1; 0 while bypassed or for a negative drive level.
    static float driveFraction (float driveLevel, bool bypassed) noexcept;
};
