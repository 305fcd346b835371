#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The web service as the tests need it: plain HTTP on 127.0.0.1 at a free
// port, each path answered as the test says, every request recorded. Each
// connection is served on its own thread, so a slow answer holds up nothing else.
class StandInWebService : private juce::Thread
{
public:
    enum class Behaviour
    {
        answer,
        closeWithoutAnswer,
        garbage
    };

    struct Reply
    {
        int status = 200;
        juce::String body;
        juce::StringPairArray headers;
        Behaviour behaviour = Behaviour::answer;
        // Held back this long before answering; the client may give up first.
        int delayMs = 0;
    };

    struct Request
    {
        juce::String method, path, body;
        juce::StringPairArray headers { false };
    };

    static Reply json (const juce::String& body, int status = 200);
    static Reply redirectTo (const juce::String& location, int status = 302);
    static Reply closedConnection();
    static Reply garbage();
    static Reply delayed (Reply reply, int delayMs);

    StandInWebService();
    ~StandInWebService() override;

    bool isListening() const { return listener.isConnected(); }
    int getPort() const { return listener.getBoundPort(); }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (getPort()); }

    // Paths without a reply get 404.
    void setReply (const juce::String& path, const Reply& reply);
    std::vector<Request> received() const;
    // Waits until at least this many requests have been read whole.
    bool waitForRequests (size_t count, int timeoutMs) const;

private:
    void run() override;
    void serve (std::unique_ptr<juce::StreamingSocket> connection);
    bool readRequest (juce::StreamingSocket& connection, Request& request);
    bool holdBack (juce::StreamingSocket& connection, int delayMs);
    Reply replyFor (const juce::String& path) const;
    static void writeReply (juce::StreamingSocket& connection, const Reply& reply);

    juce::StreamingSocket listener;
    juce::WaitableEvent stopping { true };
    mutable std::mutex lock;
    std::map<juce::String, Reply> replies;
    std::vector<Request> requests;
    std::vector<std::thread> connections;
    mutable juce::WaitableEvent requestArrived;
};
