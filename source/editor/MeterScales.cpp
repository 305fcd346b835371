/*
 * Maps levels to bar heights and fill fractions, both limited at full scale.
 */
#include "MeterScales.h"

#include <algorithm>
#include <cmath>

float MeterScales::levelBarHeight (float levelDb, float meterHeight) noexcept
{
    // Linear in dB: -9.155 dB fills half the height.
    const float norm = levelDb >= -levelMeterRangeDb ? (std::min (levelDb, 0.0f) + levelMeterRangeDb) / levelMeterRangeDb : 0.0f;
    return std::clamp (norm * meterHeight, 0.0f, meterHeight);
}

float MeterScales::driveFraction (float driveLevel, bool bypassed) noexcept
{
    const float d = bypassed ? 0.0f : driveLevel;
    if (d < 0.0f)
        return 0.0f;
    // A level of 100 gives log10 (1.9), about 0.28.
    return std::log10 (1.0f + 9.0f * std::min (fullDriveLevel, d) / fullDriveLevel);
}
