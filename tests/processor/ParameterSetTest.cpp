/*
 * Pins down the parameters that a host sees: their order, ids, names, ranges, defaults and texts.
 * expectedParameters is the table, and the first test walks it side by side with the processor's
 * own list, so position counts as much as content. Saved sessions and automation refer to these
 * ids, indices and ranges, which is why a change here means a change for users. The other tests
 * cover the conversion between values and text, the default that depends on the machine, and the
 * bypass parameter.
 */
#include <gtest/gtest.h>

#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"

namespace
{
enum class Kind { floating, boolean, choice };

struct ExpectedParameter
{
    const char* id;
    const char* name;
    Kind kind;
    float min, max, step, defaultValue;
    const char* defaultText;
    juce::StringArray choices;
};

// Marks entries whose step is not compared, the switches and choices. It is negative because 0 is
// a real value: threshold has step 0 and is checked for it.
const float noStep = -1.0f;

// The order is the host's parameter index. min, max and defaultValue are plain values, so the
// default 2 of modeChoice is the third choice, Vivid.
std::vector<ExpectedParameter> expectedParameters()
{
    // The expected default is asked from the layout, since it is 2x on some machines and 4x on
    // others; the rule behind it has its own test below.
    const int oversamplingDefault = ParameterLayout::defaultOversamplingIndexForThisMachine();
    return {
        { "threshold", "Input Gain (dB)", Kind::floating, 0, 18, 0, 0, "0.00 dB", {} },
        { "release", "Release", Kind::floating, 0, 10, 0.01f, 2, "2.00", {} },
        { "modeChoice", "Mode", Kind::choice, 0, 5, noStep, 2, "Vivid", { "Clean", "Open", "Vivid", "Vibrant", "Hot", "Striking" } },
        { "balance", "Balance", Kind::floating, 0, 10, 0.01f, 0, "0.00", {} },
        { "balanceBypassed", "Balance Bypass", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "softSat", "Soft Saturation", Kind::floating, 0, 10, 0.01f, 0, "0.00", {} },
        { "softSatBypassed", "Soft Sat Bypass", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "softSatMode", "Soft Sat Type", Kind::choice, 0, 2, noStep, 0, "Type A", { "Type A", "Type B", "Type C" } },
        { "weight", "Weight", Kind::floating, 0, 10, 0.01f, 0, "0.0", {} },
        { "weightBypassed", "Weight Bypass", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "width", "Width", Kind::floating, 0, 10, 0.01f, 0, "0.00", {} },
        { "widthBypassed", "Width Bypass", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "output", "Output Gain (dB)", Kind::floating, -18, 0, 0.01f, 0, "0.00", {} },
        { "globalBypassed", "Global Bypass", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "stereoLink", "Stereo Link", Kind::floating, 0, 100, 0.01f, 0, "0.00", {} },
        { "truePeakAware", "True Peak Aware", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "matchGainButton", "Match Gain", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
        { "ditherMode", "Dither", Kind::choice, 0, 3, noStep, 0, "Off", { "Off", "Neutral", "Hyped", "Quiet" } },
        { "oversampling", "Oversampling", Kind::choice, 0, 5, noStep, (float) oversamplingDefault,
          oversamplingDefault == 2 ? "4x" : "2x", { "OFF", "2x", "4x", "8x", "16x", "32x" } },
        { "oneToOneButton", "1:1", Kind::boolean, 0, 1, noStep, 0, "Off", {} },
    };
}

// Anything that is neither a switch nor a choice counts as floating, so an integer parameter would
// be reported as floating too.
Kind kindOf (juce::RangedAudioParameter& parameter)
{
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return Kind::boolean;
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
        return Kind::choice;
    return Kind::floating;
}
} // namespace

TEST (ParameterSet, HostSeesTwentyParametersInOrderWithTheirRangesAndDefaults)
{
    VorlaneAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    const auto expected = expectedParameters();
    // Stops the test on a different count, because the loop below indexes the processor's list by
    // the table's positions.
    ASSERT_EQ (parameters.size(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), e.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (kindOf (*parameter), e.kind);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min);
        EXPECT_FLOAT_EQ (range.end, e.max);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        if (e.step != noStep)
            EXPECT_FLOAT_EQ (range.interval, e.step);

        // getDefaultValue is normalised, so it goes through the range first: release stores 0.2,
        // which is 2 on a range from 0 to 10. The line after it checks that a new processor also
        // starts at that value.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), e.defaultValue);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), e.defaultValue);
        EXPECT_EQ (parameter->getCurrentValueAsText(), e.defaultText);
        if (! e.choices.isEmpty())
            EXPECT_EQ (parameter->getAllValueStrings(), e.choices);
    }
}

TEST (ParameterSet, ValueTextsAndTextToValue)
{
    VorlaneAudioProcessor processor;
    struct Case { const char* id; float plain; const char* text; };
    const Case cases[] = {
        { "threshold", 1.5f, "1.50 dB" },
        { "threshold", 18.0f, "18.00 dB" },
        { "weight", 7.0f, "7.0" },
        { "weight", 7.26f, "7.3" },
        { "release", 3.0f, "3.00" },
        { "modeChoice", 4.0f, "Hot" },
        { "softSatMode", 2.0f, "Type C" },
        { "ditherMode", 3.0f, "Quiet" },
        { "oversampling", 5.0f, "32x" },
        { "truePeakAware", 1.0f, "On" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        auto* parameter = processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        // getText takes a normalised value, hence the conversion: 1.5 on the range 0 to 18 goes in
        // as about 0.083 and comes out as 1.50 dB. weight shows one decimal, so 7.26 is rounded to
        // 7.3.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.plain), 100), c.text);
    }

    auto* weight = processor.apvts.getParameter ("weight");
    EXPECT_FLOAT_EQ (weight->convertFrom0to1 (weight->getValueForText ("7.5")), 7.5f);
    // A number followed by other text still counts, so a user may type a unit after it.
    EXPECT_FLOAT_EQ (weight->convertFrom0to1 (weight->getValueForText ("7.5 units")), 7.5f);
}

// Either NEON or a brand containing "apple" in any letter case selects index 2, which is 4x;
// everything else gets index 1, 2x. The brand is searched for the letters and not for a whole
// word, as "pineapple" shows.
TEST (ParameterSet, OversamplingDefaultFollowsTheProcessor)
{
    struct Case { bool neon; const char* brand; int index; };
    const Case cases[] = {
        { false, "", 1 },
        { false, "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", 1 },
        { false, "AMD EPYC 7B13", 1 },
        { false, "Apple M2 Pro", 2 },
        { false, "APPLE m1", 2 },
        { false, "pineapple", 2 },
        { true, "", 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ParameterLayout::defaultOversamplingIndex (c.neon, c.brand), c.index) << c.brand;
}

// Compares pointers: the host's bypass and the plug-in's own must be one object, or the two could
// disagree.
TEST (ParameterSet, BypassParameterIsGlobalBypass)
{
    VorlaneAudioProcessor processor;
    auto* bypass = processor.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, processor.apvts.getParameter ("globalBypassed"));
}
