#pragma once

#include <juce_core/juce_core.h>

// The three numbers of the loudness block: the values shown, kept through moments in which a meter
// reports nothing, and their texts.
class LoudnessReadouts
{
public:
    static constexpr float noLoudnessLufs = -300.0f;
    static constexpr float noTruePeakDb = -100.0f;
    static constexpr int resetHoldTicks = 10;

    // Takes each reading that carries a value; -300 (or exactly 0) loudness and -100 true peak keep what is shown.
    void update (float shortTermLufs, float integratedLufs, float truePeakDb) noexcept;

    // The loudness click: nothing shown, and the numbers stay empty for the next ticks.
    void reset() noexcept;
    void clearTruePeak() noexcept { truePeakReadoutDb = noTruePeakDb; }
    // One refresh tick passed.
    void countTick() noexcept;

    juce::String shortTermText() const;
    juce::String integratedText() const;
    juce::String truePeakText() const;

    float shortTermLufs() const noexcept { return shortTermReadoutLufs; }
    float integratedLufs() const noexcept { return integratedReadoutLufs; }
    float truePeakDb() const noexcept { return truePeakReadoutDb; }
    bool isHeldEmpty() const noexcept { return loudnessResetHoldTicks > 0; }

    // One decimal place after rounding v x 10 in single precision, halves to even; never "-0.0".
    static juce::String formatOneDecimal (float value);

private:
    static bool isLoudnessValue (float lufs) noexcept { return lufs > noLoudnessLufs && lufs != 0.0f; }
    juce::String loudnessText (float lufs) const;

    float shortTermReadoutLufs = noLoudnessLufs;
    float integratedReadoutLufs = noLoudnessLufs;
    float truePeakReadoutDb = noTruePeakDb;
    int loudnessResetHoldTicks = 0;
};
