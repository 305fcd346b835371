/*
 * Runs the host's latency command for 3 rates, 6 oversampling factors and 2 true peak settings, 36
 * runs in all, and compares the two delays in each JSON report.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

// An impulse through the built VST3 in the project's host comes out exactly when the host was told.
TEST (VST3Bundle, ReportedLatencyIsTheMeasuredDelayForEveryFactorRateAndTruePeakSetting)
{
    const char* factors[] = { "OFF", "2x", "4x", "8x", "16x", "32x" };
    for (const char* rate : { "44100", "48000", "96000" })
        for (const char* oversampling : factors)
            for (const char* truePeak : { "Off", "On" })
            {
                SCOPED_TRACE (juce::String (rate) + " " + oversampling + " true peak " + truePeak);
                const auto run = runProgram ({ BRISOLT_HOST_PROGRAM, "latency", BRISOLT_VST3_BUNDLE, "--rate", rate,
                                               juce::String ("oversampling=") + oversampling,
                                               juce::String ("truePeakAware=") + truePeak });
                // A failed run ends the whole test here, while a latency mismatch below lets the
                // other combinations go on.
                ASSERT_EQ (run.exitCode, 0) << run.output;
                const auto result = juce::JSON::parse (run.output.fromFirstOccurrenceOf ("{", true, false));
                // Missing fields would both read as 0 and compare equal; the check for more than 0
                // rules that out.
                EXPECT_EQ ((int) result["reportedLatency"], (int) result["measuredLatency"]) << run.output;
                EXPECT_GT ((int) result["reportedLatency"], 0);
            }
}
