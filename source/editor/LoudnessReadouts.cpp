/*
 * Takes readings in through update and gives them out as text. The text methods turn a value still
 * at its sentinel into a dash, and after reset they return empty strings until countTick has run
 * ten times. Readings are still stored during that hold, so the newest numbers appear when it
 * ends.
 */
#include "LoudnessReadouts.h"

void LoudnessReadouts::update (float shortTermLufs, float integratedLufs, float truePeakDb) noexcept
{
    if (isLoudnessValue (shortTermLufs))
        shortTermReadoutLufs = shortTermLufs;
    if (isLoudnessValue (integratedLufs))
        integratedReadoutLufs = integratedLufs;
    // Holds the latest value, not a maximum: a lower peak replaces a higher one.
    if (truePeakDb > noTruePeakDb)
        truePeakReadoutDb = truePeakDb;
}

void LoudnessReadouts::reset() noexcept
{
    shortTermReadoutLufs = noLoudnessLufs;
    integratedReadoutLufs = noLoudnessLufs;
    truePeakReadoutDb = noTruePeakDb;
    loudnessResetHoldTicks = resetHoldTicks;
}

void LoudnessReadouts::countTick() noexcept
{
    if (loudnessResetHoldTicks > 0)
        --loudnessResetHoldTicks;
}

juce::String LoudnessReadouts::shortTermText() const
{
    return loudnessText (shortTermReadoutLufs);
}

juce::String LoudnessReadouts::integratedText() const
{
    return loudnessText (integratedReadoutLufs);
}

juce::String LoudnessReadouts::truePeakText() const
{
    if (isHeldEmpty())
        return {};
    return truePeakReadoutDb <= noTruePeakDb ? juce::String ("-") : formatOneDecimal (truePeakReadoutDb);
}

juce::String LoudnessReadouts::loudnessText (float lufs) const
{
    if (isHeldEmpty())
        return {};
    return isLoudnessValue (lufs) ? formatOneDecimal (lufs) : juce::String ("-");
}

juce::String LoudnessReadouts::formatOneDecimal (float value)
{
    // The product in float: -0.35 must become -3.5 and so -0.4, as the display has always shown it.
    const int tenths = juce::roundToInt (value * 10.0f);
    if (tenths == 0)
        return "0.0";
    // -23.46 gives -234.6, then tenths -235, shown as "-23.5".
    return juce::String ((float) tenths / 10.0f, 1);
}
