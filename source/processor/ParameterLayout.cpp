/*
 * Builds the parameter set that the host automates and the processor reads. Small helpers wrap the
 * JUCE parameter classes, and create adds the parameters one after another. The ID strings are the
 * link to the rest of the program: ParameterSlots looks values up by them, so an ID changed here
 * must change there too.
 */
#include "ParameterLayout.h"

namespace ParameterLayout
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The 1 is JUCE's version hint, which goes with the ID to hosts that need it.
juce::ParameterID id (const char* name) { return { name, 1 }; }

void addFloat (Layout& layout, const char* paramId, const char* name, float min, float max, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (id (paramId), name, min, max, defaultValue));
}

void addBool (Layout& layout, const char* paramId, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (id (paramId), name, false));
}

void addChoice (Layout& layout, const char* paramId, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (id (paramId), name, choices, defaultIndex));
}

std::unique_ptr<juce::AudioParameterFloat> makeInputGain()
{
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [] (float value, int) { return juce::String (value, 2) + " dB"; });
    // An interval of 0 leaves the range continuous; the two decimals above affect only the
    // displayed text.
    return std::make_unique<juce::AudioParameterFloat> (id ("threshold"), "Input Gain (dB)",
                                                        juce::NormalisableRange<float> (0.0f, 18.0f, 0.0f), 0.0f, attributes);
}

std::unique_ptr<juce::AudioParameterFloat> makeWeight()
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction ([] (float value, int) { return juce::String (value, 1); })
                          .withValueFromStringFunction ([] (const juce::String& text) { return text.getFloatValue(); });
    // Values move in steps of 0.01 although the text shows one decimal, so 2.34 reads as 2.3.
    return std::make_unique<juce::AudioParameterFloat> (id ("weight"), "Weight",
                                                        juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f), 0.0f, attributes);
}
} // namespace

int defaultOversamplingIndex (bool hasNeon, const juce::String& cpuBrand)
{
    // The results are indices into the oversampling choices, not factors: 2 selects "4x" and 1
    // selects "2x". The brand test catches an Apple processor even when NEON is not reported.
    if (hasNeon || cpuBrand.toLowerCase().contains ("apple"))
        return 2;
    return 1;
}

int defaultOversamplingIndexForThisMachine()
{
    // The framework reports NEON only on macOS, Windows and Android; asking it here would parse
    // /proc/cpuinfo for its whole feature set, for every instance a host makes.
   #if JUCE_LINUX || JUCE_BSD
    const bool hasNeon = false;
   #else
    const bool hasNeon = juce::SystemStats::hasNeon();
   #endif
    return defaultOversamplingIndex (hasNeon, juce::SystemStats::getCpuModel());
}

Layout create()
{
    Layout layout;
    layout.add (makeInputGain());
    addFloat (layout, "release", "Release", 0.0f, 10.0f, 2.0f);
    // Choices reach the processor as an index, so the order of the names carries meaning: "Vivid",
    // the default, is 2. The processor clamps the mode to 0 to 5, and a seventh name would need
    // that limit raised.
    addChoice (layout, "modeChoice", "Mode", { "Clean", "Open", "Vivid", "Vibrant", "Hot", "Striking" }, 2);
    addFloat (layout, "balance", "Balance", 0.0f, 10.0f, 0.0f);
    addBool (layout, "balanceBypassed", "Balance Bypass");
    addFloat (layout, "softSat", "Soft Saturation", 0.0f, 10.0f, 0.0f);
    addBool (layout, "softSatBypassed", "Soft Sat Bypass");
    addChoice (layout, "softSatMode", "Soft Sat Type", { "Type A", "Type B", "Type C" }, 0);
    layout.add (makeWeight());
    addBool (layout, "weightBypassed", "Weight Bypass");
    addFloat (layout, "width", "Width", 0.0f, 10.0f, 0.0f);
    addBool (layout, "widthBypassed", "Width Bypass");
    addFloat (layout, "output", "Output Gain (dB)", -18.0f, 0.0f, 0.0f);
    addBool (layout, "globalBypassed", "Global Bypass");
    addFloat (layout, "stereoLink", "Stereo Link", 0.0f, 100.0f, 0.0f);
    addBool (layout, "truePeakAware", "True Peak Aware");
    addBool (layout, "matchGainButton", "Match Gain");
    addChoice (layout, "ditherMode", "Dither", { "Off", "Neutral", "Hyped", "Quiet" }, 0);
    // The processor uses this index as a power of two: "8x" is index 3 and 1 << 3 is 8. The names
    // must therefore stay in doubling order, starting from "OFF".
    addChoice (layout, "oversampling", "Oversampling", { "OFF", "2x", "4x", "8x", "16x", "32x" },
               defaultOversamplingIndexForThisMachine());
    addBool (layout, "oneToOneButton", "1:1");
    return layout;
}
} // namespace ParameterLayout
