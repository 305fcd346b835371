#include "support/DummyJackServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TestSupport.h"

namespace
{
// As long as every other test on a server could take before this one gives up.
constexpr int turnWaitMs = 300000;

juce::String lockPath()
{
    return "/tmp/brisolt-test-jack-" + juce::String ((int) getuid()) + ".lock";
}

void keepAcrossSpawn (int descriptor, bool keep)
{
    const int flags = fcntl (descriptor, F_GETFD);
    if (flags >= 0)
        fcntl (descriptor, F_SETFD, keep ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC));
}
} // namespace

DummyJackServer::~DummyJackServer()
{
    stop();
    if (lock >= 0)
        close (lock);
}

bool DummyJackServer::takeTurn (juce::String& error)
{
    lock = open (lockPath().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
    {
        error = "cannot open " + lockPath();
        return false;
    }
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) turnWaitMs;
    while (flock (lock, LOCK_EX | LOCK_NB) != 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            error = "another test's JACK server ran all the time";
            return false;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

bool DummyJackServer::start (int periodSamples, juce::String& error)
{
    if (! takeTurn (error))
        return false;
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // A tool that finds no server yet must not start one of its own under the name, racing ours.
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    // The server holds the turn too, so one that outlives its test keeps the next one waiting.
    keepAcrossSpawn (lock, true);
    const bool started = server.start ({ "jackd", "--no-realtime", "-n", serverName, "-d", "dummy", "-r", "48000",
                                         "-p", juce::String (periodSamples) });
    keepAcrossSpawn (lock, false);
    if (! started)
    {
        error = "jackd does not start";
        return false;
    }
    const auto waited = runProgram ({ "jack_wait", "--server", serverName, "--wait", "--timeout", "20" });
    error = waited.output + server.errorOutput();
    return waited.exitCode == 0;
}

int DummyJackServer::stop()
{
    if (server.processId() <= 0)
        return -1;
    if (! server.hasExited())
        server.signal (SIGTERM);
    return server.waitForExit (20000);
}
