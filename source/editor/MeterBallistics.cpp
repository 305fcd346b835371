/*
 * Turns raw peaks into shown meter values, one tick at a time. The result of advanceClock goes
 * into tick, which settles the repaint interval, moves the level meters, emblem and glow values,
 * and last counts towards the next repaint. Level peaks collect in a pending array, are published
 * as targets once per period, and the shown level jumps up to a target or falls down to it. Values
 * move on every tick, also when tick returns false. Match gain is noted before the level meters
 * because fallRate reads its countdown.
 */
#include "MeterBallistics.h"

#include <algorithm>
#include <cmath>

namespace
{
int intervalFor (double smoothedMs, double threeAboveMs, double twoAboveMs)
{
    if (smoothedMs > threeAboveMs)
        return 3;
    return smoothedMs > twoAboveMs ? 2 : 1;
}

bool anyAbove (const std::array<float, MeterBallistics::numLevelMeters>& values, float floor)
{
    return std::any_of (values.begin(), values.end(), [floor] (float v) { return v > floor; });
}

bool isOutputMeter (int meter)
{
    return meter >= 2;
}
} // namespace

MeterBallistics::MeterBallistics (double constructionMs) : lastTickMs (constructionMs) {}

MeterBallistics::TickTime MeterBallistics::advanceClock (double nowMs)
{
    TickTime time;
    // A last time of zero or less means no time is known, so the defaults of 16 ms and no pause
    // stand.
    if (lastTickMs > 0.0)
    {
        time.dtMs = nowMs - lastTickMs;
        time.isPause = time.dtMs > pauseMs;
    }
    lastTickMs = nowMs;
    return time;
}

bool MeterBallistics::tick (TickTime time, const Readings& readings)
{
    updateRepaintInterval (time);
    noteMatchGain (readings.matchGainOn);
    updateLevelMeters (time.dtMs, readings);
    updateEmblem (readings);
    updateGlowMeter (readings);
    return countRepaint();
}

void MeterBallistics::updateRepaintInterval (TickTime time)
{
    // The tick that ends a pause is already the first of the 60 warm-up ticks.
    if (time.isPause)
        tickWarmupCount = 0;
    if (tickWarmupCount < warmupTicks)
    {
        ++tickWarmupCount;
        // Pinning the average keeps slow ticks during warm-up from raising the interval
        // afterwards.
        smoothedTickMs = 16.0;
        meterRepaintInterval = 1;
        meterRepaintSlowdownTicks = 0;
        return;
    }

    // Each tick moves the average a tenth of the way. From 16 ms, one tick of 100 ms or more gives
    // 16 + 84 * 0.1 = 24.4 ms, just enough for interval 2.
    smoothedTickMs += (std::clamp (time.dtMs, 8.0, 100.0) - smoothedTickMs) * 0.1;
    // Rising and falling at different thresholds keeps the interval from flickering.
    const int raise = intervalFor (smoothedTickMs, 45.0, 24.0);
    const int lower = intervalFor (smoothedTickMs, 40.0, 22.0);
    // Raising takes effect at once and may go from 1 straight to 3; lowering goes one step at a
    // time.
    if (raise > meterRepaintInterval)
    {
        meterRepaintInterval = raise;
        meterRepaintSlowdownTicks = 0;
    }
    else if (lower < meterRepaintInterval)
    {
        // Ninety ticks in a row are counted and the next one lowers the interval; a tick that does
        // not ask for less starts the count again.
        if (meterRepaintSlowdownTicks++ >= 90)
        {
            --meterRepaintInterval;
            meterRepaintSlowdownTicks = 0;
        }
    }
    else
    {
        meterRepaintSlowdownTicks = 0;
    }
}

void MeterBallistics::noteMatchGain (bool on)
{
    if (on && ! matchGainWasOn)
        matchGainFastFallTicks = matchGainFastFallTickCount;
    matchGainWasOn = on;
}

void MeterBallistics::updateLevelMeters (double dtMs, const Readings& readings)
{
    const auto& taken = readings.levelPeaksDb;
    // Targets hold through 30 silent ticks; from the 31st on they drop to -100 dB.
    if (anyAbove (taken, noPeakDb))
        levelMeterSilentTicks = 0;
    else if (levelMeterSilentTicks < silentTicksBeforeFloorDrops)
        ++levelMeterSilentTicks;
    else
        levelMeterTargetDb.fill (silentTargetDb);

    // Keeping the maximum lets a peak shorter than the publication period still show.
    for (size_t k = 0; k < taken.size(); ++k)
        levelMeterPendingDb[k] = std::max (levelMeterPendingDb[k], taken[k]);
    levelMeterHoldMs += dtMs;

    std::array<bool, numLevelMeters> raised {};
    publishPendingPeaks (raised);

    // The clamp limits the fall after a long gap: at 40 dB per second one tick takes off at most 2
    // dB.
    const auto dts = (float) (std::clamp (dtMs, 1.0, 50.0) / 1000.0);
    for (int k = 0; k < numLevelMeters; ++k)
    {
        // A meter raised in this tick shows its full peak once before it starts to fall.
        if (raised[(size_t) k])
            continue;
        auto& shown = levelMeterDisplayDb[(size_t) k];
        shown = std::max (shown - fallRate (k, readings) * dts, levelMeterTargetDb[(size_t) k]);
    }

    // Counted down after the falls, so the tick that switches match gain on already falls fast.
    if (matchGainFastFallTicks > 0)
        --matchGainFastFallTicks;
}

void MeterBallistics::publishPendingPeaks (std::array<bool, numLevelMeters>& raised)
{
    // Time goes on adding up while no peak is pending, so the first peak after silence can be
    // published at once.
    if (levelMeterHoldMs < publicationMs || ! anyAbove (levelMeterPendingDb, noPeakDb))
        return;

    // The remainder is carried over: with 16 ms ticks, publication at 64 ms leaves 14 ms towards
    // the next.
    levelMeterHoldMs -= publicationMs;
    // After a long wait the next publication comes a whole period later, not at once.
    if (levelMeterHoldMs > publicationMs)
        levelMeterHoldMs = 0.0;

    for (size_t k = 0; k < levelMeterPendingDb.size(); ++k)
    {
        const auto pending = levelMeterPendingDb[k];
        if (pending <= noPeakDb)
            continue;
        levelMeterTargetDb[k] = pending;
        if (pending > levelMeterDisplayDb[k])
        {
            levelMeterDisplayDb[k] = pending;
            raised[k] = true;
        }
    }
    levelMeterPendingDb.fill (noPeakDb);
}

float MeterBallistics::fallRate (int meter, const Readings& readings) const
{
    const bool slow = readings.transportRunning && levelMeterTargetDb[(size_t) meter] >= -60.0f;
    if (! slow)
        return readings.slowLights ? 15.0f : 40.0f;
    if (readings.slowLights)
        return 1.0f;
    // Over 16 ms this is 2.4 dB against about 0.14 dB.
    return isOutputMeter (meter) && matchGainFastFallTicks > 0 ? 150.0f : 8.6f;
}

void MeterBallistics::updateEmblem (const Readings& readings)
{
    if (readings.bypassed)
    {
        glimmetGainReductionDb = 0.0f;
        return;
    }

    float target = 0.0f;
    // A negative reading stands for the current value, so the emblem cannot fall while either
    // channel has no reading.
    for (const auto taken : readings.gainReductionPeaksDb)
        target = std::max (target, taken >= 0.0f ? std::abs (taken) : glimmetGainReductionDb);

    auto& current = glimmetGainReductionDb;
    // Rises of up to 0.05 dB are ignored, falls are not.
    if (target > current + 0.05f)
        current += (target - current) * (readings.slowLights ? 0.16f : 0.88f);
    else if (target < current)
        current += (target - current) * (readings.slowLights ? 0.025f : 0.92f);
}

void MeterBallistics::updateGlowMeter (const Readings& readings)
{
    for (size_t channel = 0; channel < meterGainReductionDb.size(); ++channel)
    {
        auto& current = meterGainReductionDb[channel];
        if (readings.bypassed)
        {
            current = 0.0f;
            continue;
        }

        const auto taken = readings.gainReductionPeaksDb[channel];
        const auto target = taken >= 0.0f ? std::abs (taken) : current;
        if (target > current + 0.5f)
        {
            current += (target - current) * (readings.slowLights ? 0.11f : 0.45f);
        }
        else if (target < current)
        {
            // With slow lights the last 2 dB fall faster, so the display still comes to rest.
            const auto slowFall = current >= 2.0f ? 0.018f : 0.018f + 0.037f * std::min (1.0f, (2.0f - current) / 2.0f);
            // At 1 dB the slow factor is 0.018 + 0.037 * 0.5 = 0.0365; it nears 0.055 towards
            // zero.
            current += (target - current) * (readings.slowLights ? slowFall : 0.35f);
        }
    }
}

bool MeterBallistics::countRepaint()
{
    // Less-than, not equality, so a count already past a lowered interval repaints at once.
    if (++meterRepaintCounter < meterRepaintInterval)
        return false;
    meterRepaintCounter = 0;
    return true;
}
