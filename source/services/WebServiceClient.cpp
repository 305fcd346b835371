/*
 * Sends one GET or POST and turns the reply into an Answer. get and post build the stream on their
 * own stack and pass it to send, which sets its options, registers it in inFlight, has it read and
 * unregisters it. The mutex guards that pointer, so cancel can reach a live stream from another
 * thread. A failed request still returns an Answer, so callers must look at isSuccess before using
 * the text.
 */
#include "WebServiceClient.h"

#include "WebAddress.h"

#include <algorithm>

#include <dlfcn.h>

namespace
{
// Deepest nesting of arrays and objects outside strings.
int nestingDepth (const juce::String& text)
{
    // Brackets inside strings are skipped, and a backslash hides the next character, so an escaped
    // quote does not end the string. {"a":[1,"]"]} gives 2.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}
} // namespace

juce::var WebServiceClient::parseJson (const juce::String& text)
{
    // A depth of 8 is still parsed; 9 gives a void var without the parser running.
    return nestingDepth (text) <= maxJsonDepth ? juce::JSON::parse (text) : juce::var();
}

juce::String WebServiceClient::endpoint (const juce::String& baseAddress, const juce::String& path)
{
    if (! WebAddress::isAllowedServiceBase (baseAddress))
        return {};
    // Trailing slashes are dropped so that a base ending in "/api/" and the path "/v1" join as
    // "/api/v1"; the path must bring its own leading slash.
    return baseAddress.trimCharactersAtEnd ("/") + path;
}

bool WebServiceClient::webLibraryLoads()
{
    // The names the framework tries, in its order; kept open, as the framework keeps it.
    static const bool loads = [] {
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3" })
            if (dlopen (name, RTLD_LAZY | RTLD_LOCAL) != nullptr)
                return true;
        return false;
    }();
    return loads;
}

WebServiceClient::Answer WebServiceClient::get (const juce::String& address, const juce::StringArray& headerLines,
                                                int connectionTimeoutMs)
{
    if (! webLibraryLoads())
        return {};
    juce::WebInputStream stream (juce::URL (address), false);
    return send (stream, headerLines, connectionTimeoutMs);
}

WebServiceClient::Answer WebServiceClient::post (const juce::String& address, const juce::String& body,
                                                 const juce::StringArray& headerLines, int connectionTimeoutMs)
{
    if (! webLibraryLoads())
        return {};
    juce::WebInputStream stream (juce::URL (address).withPOSTData (body), true);
    return send (stream, headerLines, connectionTimeoutMs);
}

void WebServiceClient::cancel()
{
    // The lock is held during the call, so stopTracking, and with it the stream's destruction, has
    // to wait until cancel returns. With nothing in flight this has no effect, so ask the thread
    // to exit first.
    const std::lock_guard<std::mutex> lock (inFlightLock);
    if (inFlight != nullptr)
        inFlight->cancel();
}

bool WebServiceClient::startTracking (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> lock (inFlightLock);
    // Checked under the lock: a stop request either comes first and is seen
    // here, or comes later and finds the stream to cancel.
    if (juce::Thread::currentThreadShouldExit())
        return false;
    inFlight = &stream;
    return true;
}

void WebServiceClient::stopTracking()
{
    const std::lock_guard<std::mutex> lock (inFlightLock);
    inFlight = nullptr;
}

WebServiceClient::Answer WebServiceClient::send (juce::WebInputStream& stream, const juce::StringArray& headerLines,
                                                 int connectionTimeoutMs)
{
    juce::String headers;
    for (const auto& line : headerLines)
        headers << line << "\r\n";

    stream.withExtraHeaders (headers).withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

    if (! startTracking (stream))
        return {};
    auto answer = readAnswer (stream);
    // Must come before the return: the stream belongs to get or post and is destroyed soon after,
    // and inFlight must not outlive it.
    stopTracking();
    return answer;
}

WebServiceClient::Answer WebServiceClient::readAnswer (juce::WebInputStream& stream)
{
    Answer answer;
    if (! stream.connect (nullptr) || stream.isError())
        return answer;

    answer.connected = true;
    answer.statusCode = stream.getStatusCode();

    juce::MemoryBlock received;
    char buffer[8192];
    // The loop may read past the limit so that an excess shows: after exactly 65536 bytes it reads
    // once more and, finding nothing, accepts the answer, while 65537 bytes are refused.
    while (received.getSize() <= (size_t) maxAnswerBytes)
    {
        const int bytesRead = stream.read (buffer, (int) sizeof (buffer));
        if (bytesRead <= 0)
            break;
        received.append (buffer, (size_t) bytesRead);
    }

    // A broken or timed-out transfer, or one past the limit, is no answer.
    answer.complete = ! stream.isError() && stream.isExhausted() && received.getSize() <= (size_t) maxAnswerBytes;
    answer.text = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), (int) received.getSize());
    return answer;
}
