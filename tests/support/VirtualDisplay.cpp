#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/XProtocolErrors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr int startTimeoutMs = 15000;

// runOnVirtualDisplay hands its display to the child in this variable, not in DISPLAY.
constexpr const char* childDisplayVariable = "BRISOLT_TEST_DISPLAY";

// The parent reads a child's death by a signal as a clean exit with its output cut short, so the
// child says which signal it was before it dies of it. Only async-signal-safe calls here.
void reportFatalSignal (int number)
{
    char text[] = "the test child dies of signal 00\n";
    const auto digits = sizeof (text) - 4;
    text[digits] = (char) ('0' + number / 10 % 10);
    text[digits + 1] = (char) ('0' + number % 10);
    [[maybe_unused]] const auto written = write (STDERR_FILENO, text, sizeof (text) - 1);
    signal (number, SIG_DFL);
    raise (number);
}

void reportFatalSignals()
{
    for (const auto number : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL })
        signal (number, reportFatalSignal);
}

// Set before main: a test process talks to the display made for it, or to none. Left alone, the
// framework would fall back to ":0", which may be a display another test started and then stops,
// taking this process down with it.
[[maybe_unused]] const bool displayChosen = []
{
    const auto* own = std::getenv (childDisplayVariable);
    setenv ("DISPLAY", own != nullptr ? own : ":none", 1);
    if (own != nullptr)
    {
        XProtocolErrors::install();
        reportFatalSignals();
    }
    return true;
}();

// Spawns a program found on PATH; its output goes to /dev/null, except that it may keep
// one descriptor of ours as descriptor 3.
pid_t spawn (const std::vector<std::string>& arguments, char** environment, int descriptorAsThree = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    if (descriptorAsThree >= 0)
        posix_spawn_file_actions_adddup2 (&actions, descriptorAsThree, 3);

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t pid = -1;
    const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
}

bool hasExited (pid_t pid)
{
    int status = 0;
    return waitpid (pid, &status, WNOHANG) == pid;
}

void terminate (pid_t& pid)
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    for (int i = 0; i < 200; ++i)
    {
        if (hasExited (pid))
        {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    kill (pid, SIGKILL);
    int status = 0;
    waitpid (pid, &status, 0);
    pid = -1;
}

// Reads the display number the server writes once it accepts connections.
bool readDisplayNumber (int descriptor, pid_t& server, juce::String& number)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
    std::string text;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        pollfd waiting { descriptor, POLLIN, 0 };
        if (poll (&waiting, 1, 100) > 0)
        {
            char buffer[32];
            const auto got = read (descriptor, buffer, sizeof (buffer));
            if (got <= 0)
                break;
            text.append (buffer, (size_t) got);
            if (text.find ('\n') != std::string::npos)
            {
                number = juce::String (text).trim();
                return number.containsOnly ("0123456789") && number.isNotEmpty();
            }
        }
        if (hasExited (server))
        {
            server = -1;
            break;
        }
    }
    return false;
}

struct ScopedChildDisplay
{
    explicit ScopedChildDisplay (const juce::String& display)
    {
        setenv (childDisplayVariable, display.toRawUTF8(), 1);
    }
    ~ScopedChildDisplay()
    {
        unsetenv (childDisplayVariable);
    }
};
} // namespace

VirtualDisplay::VirtualDisplay() = default;

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

void VirtualDisplay::stop()
{
    terminate (windowManagerPid);
    terminate (serverPid);
}

bool VirtualDisplay::start (juce::String& error)
{
    int pipeEnds[2];
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
    {
        error = "no pipe for the display number";
        return false;
    }
    serverPid = spawn ({ "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, environ,
                       pipeEnds[1]);
    close (pipeEnds[1]);
    juce::String number;
    const auto gotNumber = serverPid > 0 && readDisplayNumber (pipeEnds[0], serverPid, number);
    close (pipeEnds[0]);
    if (! gotNumber)
    {
        error = serverPid > 0 ? "Xvfb reported no display" : "Xvfb cannot be started (is xvfb installed?)";
        stop();
        return false;
    }
    displayName = ":" + number;

    // openbox runs its start-up command once it manages the screen: that is the sign it is ready.
    readyMarker.getFile().deleteFile();
    std::vector<std::string> environment;
    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("DISPLAY=", 0) != 0)
            environment.emplace_back (*entry);
    environment.push_back ("DISPLAY=" + displayName.toStdString());
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back (entry.data());
    envp.push_back (nullptr);

    const auto marker = readyMarker.getFile().getFullPathName().toStdString();
    windowManagerPid = spawn ({ "openbox", "--sm-disable", "--startup", "touch " + marker }, envp.data());
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;
    while (windowManagerPid > 0 && ! readyMarker.getFile().exists())
    {
        if (juce::Time::getMillisecondCounter() > deadline || hasExited (windowManagerPid))
        {
            windowManagerPid = -1;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    if (windowManagerPid <= 0)
    {
        error = "openbox did not start on " + displayName + " (is openbox installed?)";
        stop();
        return false;
    }
    return true;
}

void runOnVirtualDisplay (const juce::String& testName)
{
    VirtualDisplay display;
    juce::String error;
    ASSERT_TRUE (display.start (error)) << error;

    const ScopedChildDisplay variable (display.name());
    const auto run = runTestInChildProcess (testName);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << "the child ran no test:\n" << run.output;
    EXPECT_FALSE (run.output.contains (XProtocolErrors::unexplainedMarker)) << run.output;
}
