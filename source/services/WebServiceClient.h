#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// Requests to the web service, one at a time, from a worker thread. No
// redirect is followed, so a key never travels to another host; only a 2xx
// answer of at most maxAnswerBytes counts. A request in flight can be
// cancelled from another thread, so a thread waiting for the server can be
// stopped at once instead of after its time-out.
class WebServiceClient
{
public:
    static constexpr int maxAnswerBytes = 64 * 1024;

    struct Answer
    {
        bool connected = false;
        int statusCode = 0;
        bool complete = false;
        juce::String text;

        // Connected, 2xx, read to its end within the size limit.
        bool isSuccess() const noexcept { return connected && complete && statusCode >= 200 && statusCode < 300; }
    };

    // JSON of an answer, or void when it nests deeper than maxJsonDepth:
    // JUCE's parser recurses once per level, so a deep answer would overflow the stack.
    static constexpr int maxJsonDepth = 8;
    static juce::var parseJson (const juce::String& text);

    // The base address followed by the path, or empty when the base is empty or not allowed.
    static juce::String endpoint (const juce::String& baseAddress, const juce::String& path);

    // Every header line is ended by CR LF here.
    Answer get (const juce::String& address, const juce::StringArray& headerLines, int connectionTimeoutMs);
    Answer post (const juce::String& address, const juce::String& body, const juce::StringArray& headerLines,
                 int connectionTimeoutMs);

    // Any thread. Ends the request in flight; a thread that has been asked to
    // exit starts no further request.
    void cancel();

private:
    // The framework opens libcurl at the first request and would crash without it;
    // a machine without it answers every request as unconnected.
    static bool webLibraryLoads();
    Answer send (juce::WebInputStream& stream, const juce::StringArray& headerLines, int connectionTimeoutMs);
    bool startTracking (juce::WebInputStream& stream);
    void stopTracking();
    static Answer readAnswer (juce::WebInputStream& stream);

    std::mutex inFlightLock;
    juce::WebInputStream* inFlight = nullptr;
};
