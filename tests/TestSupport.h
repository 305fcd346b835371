#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Runs a program with arguments; gives its exit code and everything it printed.
struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
};

inline ProgramRun runProgram (const juce::StringArray& arguments, int timeoutMs = 120000)
{
    ProgramRun run;
    juce::ChildProcess child;
    if (! child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish (timeoutMs))
        run.exitCode = (int) child.getExitCode();
    else
        child.kill();
    return run;
}

// Runs one disabled test of this binary in a process of its own.
inline ProgramRun runTestInChildProcess (const juce::String& testName)
{
    // A sharded run hands its shard to every child, which would then run nothing.
    ::unsetenv ("GTEST_TOTAL_SHARDS");
    ::unsetenv ("GTEST_SHARD_INDEX");
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    return runProgram ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + testName });
}
