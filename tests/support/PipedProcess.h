#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

// A program run as a child with an argument vector (no shell), its stdin a pipe the test writes
// lines to and its stdout a pipe read line by line while it runs; stderr is kept apart for
// failure messages. The child inherits the environment, DISPLAY included. It is stopped by its
// process id when the object goes.
class PipedProcess
{
public:
    PipedProcess() = default;
    ~PipedProcess();

    bool start (const juce::StringArray& arguments);
    pid_t processId() const { return pid; }

    bool writeLine (const juce::String& line);
    void closeInput();

    // The next whole line of stdout, waiting up to the time; false when none came.
    bool readLine (juce::String& line, int timeoutMs);
    // Reads lines until one satisfies the test, keeping every line read in lines().
    bool waitForLine (const std::function<bool (const juce::String&)>& wanted, int timeoutMs, juce::String& found);
    const juce::StringArray& lines() const { return allLines; }

    // Sends the signal; then waits for the exit. The exit code, or -1 when it did not end in time
    // (it is killed then) or ended by a signal.
    void signal (int number);
    int waitForExit (int timeoutMs);
    bool hasExited();

    // Everything the child wrote to stderr so far.
    juce::String errorOutput();

private:
    void readAvailable (int descriptor, std::string& into, int timeoutMs);

    pid_t pid = -1;
    int input = -1, output = -1, errors = -1;
    int exitCode = -1;
    bool exited = false;
    std::string pendingOutput, pendingErrors;
    juce::StringArray allLines;

    JUCE_DECLARE_NON_COPYABLE (PipedProcess)
};
