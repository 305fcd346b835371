#pragma once

#include <array>
#include <cstddef>

// What the main window's refresh tick makes of the processor's raw peaks: falling level meters,
// smoothed gain-reduction values and how often the meter areas are repainted. The tick reads the
// clock and takes the atomics; this object only does the arithmetic, so it runs without a window.
class MeterBallistics
{
public:
    static constexpr int numLevelMeters = 4; // input L, input R, output L, output R
    static constexpr float noPeakDb = -300.0f;
    static constexpr float noGainReductionDb = -1.0f;
    static constexpr float silentTargetDb = -100.0f;
    static constexpr double pauseMs = 2000.0;
    static constexpr double publicationMs = 50.0;
    static constexpr int warmupTicks = 60;
    static constexpr int silentTicksBeforeFloorDrops = 30;
    static constexpr int matchGainFastFallTickCount = 28;

    struct TickTime
    {
        double dtMs = 16.0;
        bool isPause = false;
    };

    struct Readings
    {
        std::array<float, numLevelMeters> levelPeaksDb { noPeakDb, noPeakDb, noPeakDb, noPeakDb };
        std::array<float, 2> gainReductionPeaksDb { noGainReductionDb, noGainReductionDb };
        bool transportRunning = true;
        bool slowLights = false;
        bool bypassed = false;
        bool matchGainOn = false;
    };

    explicit MeterBallistics (double constructionMs);

    // dt since the previous tick (16 ms for the very first when no time was known) and whether the
    // gap was long enough to count as a pause.
    TickTime advanceClock (double nowMs);

    // One tick; true when the meter areas are due for a repaint.
    bool tick (TickTime time, const Readings& readings);

    // A new warm-up of the repaint interval, as after a pause (the theme switch asks for one).
    void restartWarmup() noexcept { tickWarmupCount = 0; }

    float shownLevelDb (int meter) const noexcept { return levelMeterDisplayDb[(std::size_t) meter]; }
    float publishedLevelDb (int meter) const noexcept { return levelMeterTargetDb[(std::size_t) meter]; }
    float emblemGainReductionDb() const noexcept { return glimmetGainReductionDb; }
    float glowGainReductionDb (int channel) const noexcept { return meterGainReductionDb[(std::size_t) channel]; }
    int repaintInterval() const noexcept { return meterRepaintInterval; }
    double smoothedTickIntervalMs() const noexcept { return smoothedTickMs; }

private:
    void updateRepaintInterval (TickTime time);
    void noteMatchGain (bool on);
    void updateLevelMeters (double dtMs, const Readings& readings);
    void publishPendingPeaks (std::array<bool, numLevelMeters>& raised);
    float fallRate (int meter, const Readings& readings) const;
    void updateEmblem (const Readings& readings);
    void updateGlowMeter (const Readings& readings);
    bool countRepaint();

    double lastTickMs;
    double smoothedTickMs = 16.0;
    int tickWarmupCount = 0;
    int meterRepaintInterval = 1;
    int meterRepaintSlowdownTicks = 0;
    int meterRepaintCounter = 0;

    std::array<float, numLevelMeters> levelMeterDisplayDb { noPeakDb, noPeakDb, noPeakDb, noPeakDb };
    std::array<float, numLevelMeters> levelMeterTargetDb { silentTargetDb, silentTargetDb, silentTargetDb, silentTargetDb };
    std::array<float, numLevelMeters> levelMeterPendingDb { noPeakDb, noPeakDb, noPeakDb, noPeakDb };
    double levelMeterHoldMs = 0.0;
    int levelMeterSilentTicks = 0;
    bool matchGainWasOn = false;
    int matchGainFastFallTicks = 0;

    float glimmetGainReductionDb = 0.0f;
    std::array<float, 2> meterGainReductionDb { 0.0f, 0.0f };
};
