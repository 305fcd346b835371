/*
 * Spawns a child on three pipes and gathers what it prints without a reader thread: the pipes are
 * read only inside the waiting calls and errorOutput(). start() comes first, as the other calls
 * act on the descriptors and process id it sets. readAvailable() moves raw bytes into two buffers,
 * and readLine() cuts whole lines from the stdout one. hasExited() reaps the child and sets the
 * flag that signal(), waitForExit() and the destructor go by.
 */
#include "support/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

PipedProcess::~PipedProcess()
{
    closeInput();
    if (pid > 0 && ! hasExited())
    {
        signal (SIGTERM);
        // -1 also stands for a child ended by a signal, as SIGTERM may do, so the flag decides
        // whether SIGKILL is needed.
        if (waitForExit (5000) == -1 && ! exited)
            kill (pid, SIGKILL);
    }
    // A killed child must still be reaped, or it would stay a zombie.
    if (pid > 0 && ! exited)
        waitpid (pid, nullptr, 0);
    for (const int descriptor : { output, errors })
        if (descriptor >= 0)
            close (descriptor);
}

bool PipedProcess::start (const juce::StringArray& arguments)
{
    // If a later pipe fails, entries still at -1 are the ones the clean-up must not close.
    int in[2] = { -1, -1 }, out[2] = { -1, -1 }, err[2] = { -1, -1 };
    if (pipe2 (in, O_CLOEXEC) != 0 || pipe2 (out, O_CLOEXEC) != 0 || pipe2 (err, O_CLOEXEC) != 0)
    {
        for (const int descriptor : { in[0], in[1], out[0], out[1], err[0], err[1] })
            if (descriptor >= 0)
                close (descriptor);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The copies made as 0, 1 and 2 survive exec, while the close-on-exec originals vanish. The
    // child thus keeps no write end of its own stdin, and closeInput() can give it end of file.
    posix_spawn_file_actions_adddup2 (&actions, in[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, out[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, err[1], 2);

    std::vector<std::string> strings;
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());
    // Pointers are taken only once strings is full, since its growth could move the characters.
    std::vector<char*> argv;
    for (auto& argument : strings)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // The parent drops the child's ends, so a hang-up shows on output and errors once the child is
    // gone.
    close (in[0]);
    close (out[1]);
    close (err[1]);
    input = in[1];
    output = out[0];
    errors = err[0];
    // A child that stops reading must not stop the test writing to it.
    ::signal (SIGPIPE, SIG_IGN);
    if (result != 0)
        pid = -1;
    return pid > 0;
}

bool PipedProcess::writeLine (const juce::String& line)
{
    if (input < 0)
        return false;
    const auto text = (line + "\n").toStdString();
    // A partial write counts as failure.
    return write (input, text.data(), text.size()) == (ssize_t) text.size();
}

void PipedProcess::closeInput()
{
    if (input >= 0)
        close (input);
    input = -1;
}

void PipedProcess::readAvailable (int descriptor, std::string& into, int timeoutMs)
{
    if (descriptor < 0)
        return;
    pollfd waiting { descriptor, POLLIN, 0 };
    while (poll (&waiting, 1, timeoutMs) > 0 && (waiting.revents & POLLIN) != 0)
    {
        char buffer[4096];
        const auto got = read (descriptor, buffer, sizeof (buffer));
        if (got <= 0)
            break;
        into.append (buffer, (size_t) got);
        // Only the first poll waits; later rounds take what is already there.
        timeoutMs = 0;
    }
}

bool PipedProcess::readLine (juce::String& line, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // Buffered lines come before the clock, so a timeout of 0 can still yield one. From
        // "ab\ncd", end is 2, "ab" is returned and "cd" stays buffered.
        const auto end = pendingOutput.find ('\n');
        if (end != std::string::npos)
        {
            line = juce::String::fromUTF8 (pendingOutput.data(), (int) end);
            pendingOutput.erase (0, end + 1);
            allLines.add (line);
            return true;
        }
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        const auto before = pendingOutput.size();
        readAvailable (errors, pendingErrors, 0);
        // Slices of at most 100 ms bring the loop back to drain stderr and notice an exit.
        readAvailable (output, pendingOutput, (int) juce::jmin<juce::uint32> (100, deadline - now));
        if (pendingOutput.size() == before && hasExited())
        {
            // The child may have written between the last read and its exit. A final line without
            // a newline is not returned.
            readAvailable (output, pendingOutput, 0);
            if (pendingOutput.find ('\n') == std::string::npos)
                return false;
        }
    }
}

bool PipedProcess::waitForLine (const std::function<bool (const juce::String&)>& wanted, int timeoutMs, juce::String& found)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    juce::String line;
    for (auto now = juce::Time::getMillisecondCounter(); now < deadline; now = juce::Time::getMillisecondCounter())
    {
        // All lines share one deadline, so each call gets only the time left.
        if (! readLine (line, (int) (deadline - now)))
            return false;
        if (wanted (line))
        {
            found = line;
            return true;
        }
    }
    return false;
}

void PipedProcess::signal (int number)
{
    // Once the child is reaped, its id may pass to another process.
    if (pid > 0 && ! exited)
        kill (pid, number);
}

bool PipedProcess::hasExited()
{
    if (exited)
        return true;
    if (pid <= 0)
        return false;
    int status = 0;
    if (waitpid (pid, &status, WNOHANG) != pid)
        return false;
    // The exit status can be collected only once, so it is kept for later calls.
    exited = true;
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return true;
}

int PipedProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! hasExited() && juce::Time::getMillisecondCounter() < deadline)
    {
        // Keep the pipes drained, so a child writing at its end never blocks on a full pipe.
        readAvailable (output, pendingOutput, 0);
        readAvailable (errors, pendingErrors, 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return exited ? exitCode : -1;
}

juce::String PipedProcess::errorOutput()
{
    readAvailable (errors, pendingErrors, 0);
    return juce::String::fromUTF8 (pendingErrors.data(), (int) pendingErrors.size());
}
