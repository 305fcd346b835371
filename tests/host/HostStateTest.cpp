#include <gtest/gtest.h>

#include "TestSupport.h"

namespace
{
juce::var hostState (const juce::StringArray& extra, ProgramRun& run)
{
    juce::StringArray args { BRISOLT_HOST_PROGRAM, "state", BRISOLT_VST3_BUNDLE };
    args.addArray (extra);
    run = runProgram (args);
    return juce::JSON::parse (run.output);
}

// A missing list or name gives an empty string, which fails the comparison with the expected text.
juce::String textOf (const juce::var& parameters, const juce::String& name)
{
    if (const auto* list = parameters.getArray())
        for (const auto& parameter : *list)
            if (parameter["name"].toString() == name)
                return parameter["text"].toString();
    return {};
}
} // namespace

TEST (VST3Bundle, SavedStateLoadsIntoAFreshInstanceWithTheSameParameters)
{
    const auto saveFile = juce::File::createTempFile (".state");
    ProgramRun run;
    const auto result = hostState ({ "--save", saveFile.getFullPathName(), "threshold=6", "release=7.5", "modeChoice=Hot",
                                     "ditherMode=Hyped", "truePeakAware=On", "stereoLink=40" },
                                   run);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_TRUE ((bool) result["parametersIdentical"]) << run.output;
    EXPECT_TRUE ((bool) result["secondSaveIdentical"]) << run.output;
    // The 20 is the full parameter count and has to follow any change to the parameter set.
    ASSERT_EQ (result["restored"].size(), 20) << run.output;
    EXPECT_EQ (textOf (result["restored"], "Mode"), "Hot");
    EXPECT_EQ (textOf (result["restored"], "Dither"), "Hyped");
    // The argument threshold=6 is read back under the parameter's display name, as "6.00 dB".
    EXPECT_EQ (textOf (result["restored"], "Input Gain (dB)"), "6.00 dB");

    EXPECT_GT ((int) result["stateBytes"], 0);
    EXPECT_EQ ((int) result["stateBytes"], (int) saveFile.getSize());
    saveFile.deleteFile();
}

// A host's scripting may set a value that is not a number. The host keeps showing what it sent, but the
// plug-in's state holds the last good value: a state that held the other would load as the default.
TEST (VST3Bundle, ValueThatIsNotANumberLeavesTheSavedStateAtTheLastGoodValue)
{
    ProgramRun run;
    const auto result = hostState ({ "threshold=6", "threshold=nan" }, run);
    ASSERT_EQ (result["restored"].size(), 20) << run.output;
    EXPECT_TRUE ((bool) result["secondSaveIdentical"]) << run.output;
    EXPECT_EQ (textOf (result["restored"], "Input Gain (dB)"), "6.00 dB") << run.output;
}
