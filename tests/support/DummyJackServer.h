#pragma once

#include <juce_core/juce_core.h>

#include "support/PipedProcess.h"

// A JACK server of a test's own on the dummy driver (no sound card), stopped when the object goes.
// One at a time on the machine, the next test waiting for it: JACK names a client's socket after
// the client and the user alone, so the same client ("wait", "Brisolt") on two servers at once
// collides, and one of the two fails to connect. The name is always the same too: JACK keeps a
// killed server's entry in its registry of eight until a server of the same name starts, so names
// of their own (a process id) filled it for good.
class DummyJackServer
{
public:
    DummyJackServer() = default;
    ~DummyJackServer();

    // Waits for the machine's turn, starts the server with the given period and waits until it
    // answers; error says why not.
    bool start (int periodSamples, juce::String& error);
    const juce::String& name() const { return serverName; }
    // Stops the server: its exit code, or -1 when it did not end in time.
    int stop();
    juce::String errorOutput() { return server.errorOutput(); }

private:
    bool takeTurn (juce::String& error);

    PipedProcess server;
    int lock = -1;
    const juce::String serverName { "brisolt-test" };

    JUCE_DECLARE_NON_COPYABLE (DummyJackServer)
};
