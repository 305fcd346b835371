/*
 * Answers HTTP requests from a table of prepared replies. run() accepts connections and gives each
 * a thread, where serve() reads one request, records it, picks the reply, holds it back if asked
 * and writes it. One mutex guards the replies, the recorded requests and the list of threads, and
 * it is not held during socket work on a connection. The stopping event ends the waits in those
 * threads, so the destructor can join them.
 */
#include "StandInWebService.h"

#include <sys/socket.h>

namespace
{
// Socket waits cannot see the stopping event, so they are cut into slices this long; it bounds how
// late a stop is noticed.
constexpr int pollMs = 20;
constexpr int requestReadTimeoutMs = 10000;
// 1 MiB, applied to the header bytes and to the body separately. It is tested before each read, so
// a buffer can pass it by up to one read.
constexpr size_t maxRequestBytes = 1 << 20;

juce::String reasonFor (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

// ::send with MSG_NOSIGNAL: a client that hung up must not raise SIGPIPE in the test process.
void sendAll (juce::StreamingSocket& connection, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const auto result = ::send (connection.getRawSocketHandle(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return;
        // A send may take only part of the bytes, so the next one starts where it ended.
        sent += (size_t) result;
    }
}

// One read of what has arrived; false when the client hung up, failed or the wait ran out.
bool readSome (juce::StreamingSocket& connection, std::string& into, const juce::WaitableEvent& stopping,
               juce::uint32 deadline)
{
    while (! stopping.wait (0) && juce::Time::getMillisecondCounter() < deadline)
    {
        const int ready = connection.waitUntilReady (true, pollMs);
        if (ready < 0)
            return false;
        // Nothing has arrived in this slice, so the stop event and the deadline are tested again.
        if (ready == 0)
            continue;

        char buffer[4096];
        const int bytesRead = connection.read (buffer, (int) sizeof (buffer), false);
        if (bytesRead <= 0)
            return false;
        into.append (buffer, (size_t) bytesRead);
        return true;
    }
    return false;
}
} // namespace

StandInWebService::Reply StandInWebService::json (const juce::String& body, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

StandInWebService::Reply StandInWebService::redirectTo (const juce::String& location, int status)
{
    auto reply = json ({}, status);
    reply.headers.set ("Location", location);
    return reply;
}

StandInWebService::Reply StandInWebService::closedConnection()
{
    Reply reply;
    reply.behaviour = Behaviour::closeWithoutAnswer;
    return reply;
}

StandInWebService::Reply StandInWebService::garbage()
{
    Reply reply;
    reply.behaviour = Behaviour::garbage;
    return reply;
}

StandInWebService::Reply StandInWebService::delayed (Reply reply, int delayMs)
{
    reply.delayMs = delayMs;
    return reply;
}

StandInWebService::StandInWebService()
    : juce::Thread ("Stand-in web service")
{
    // Port 0 lets the system choose a free port. If listening fails no thread starts, and
    // isListening() tells the test.
    if (listener.createListener (0, "127.0.0.1"))
        startThread();
}

StandInWebService::~StandInWebService()
{
    // The order matters. The event frees connection threads from their waits, and the accepting
    // thread must be gone before the list is taken, or it could add a thread that nobody joins.
    stopping.signal();
    signalThreadShouldExit();
    waitForThreadToExit (-1);

    std::vector<std::thread> finishing;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The threads are swapped out and joined without the lock, because serve() and replyFor()
        // take it; joining with it held could deadlock.
        finishing.swap (connections);
    }
    for (auto& connection : finishing)
        connection.join();
    listener.close();
}

void StandInWebService::setReply (const juce::String& path, const Reply& reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A second reply for the same path replaces the first.
    replies[path] = reply;
}

std::vector<StandInWebService::Request> StandInWebService::received() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

bool StandInWebService::waitForRequests (size_t count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The count runs from construction, as requests are not cleared. With two recorded earlier,
    // waiting for one more means asking for three.
    while (received().size() < count)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline)
            return false;
        // The event wakes a single waiter, so another could miss it. The short slice makes each
        // waiter count again within 20 ms.
        requestArrived.wait ((int) juce::jmin<juce::uint32> (deadline - now, pollMs));
    }
    return true;
}

void StandInWebService::run()
{
    while (! threadShouldExit())
    {
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection == nullptr)
            continue;

        const std::lock_guard<std::mutex> guard (lock);
        // The thread owns its socket. Finished threads stay in the list until the destructor joins
        // them.
        connections.emplace_back ([this, c = std::move (connection)]() mutable { serve (std::move (c)); });
    }
}

void StandInWebService::serve (std::unique_ptr<juce::StreamingSocket> connection)
{
    Request request;
    if (! readRequest (*connection, request))
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Recorded before any delay, so a test can see the request while its answer is still held
        // back. A request that could not be read whole is not recorded.
        requests.push_back (request);
    }
    requestArrived.signal();

    // The reply is copied out here, so a setReply() during the delay affects later requests only.
    const auto reply = replyFor (request.path);
    if (reply.delayMs > 0 && ! holdBack (*connection, reply.delayMs))
        return;

    // closeWithoutAnswer matches neither branch: the socket is closed unanswered when connection
    // goes out of scope.
    if (reply.behaviour == Behaviour::garbage)
        sendAll (*connection, "\x01\x02 this is not HTTP \xff\xfe\r\n\r\n");
    else if (reply.behaviour == Behaviour::answer)
        writeReply (*connection, reply);
}

bool StandInWebService::readRequest (juce::StreamingSocket& connection, Request& request)
{
    // One deadline covers headers and body together, so a client trickling bytes cannot extend it.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) requestReadTimeoutMs;
    std::string bytes;
    size_t headerEnd;
    while ((headerEnd = bytes.find ("\r\n\r\n")) == std::string::npos)
        if (bytes.size() > maxRequestBytes || ! readSome (connection, bytes, stopping, deadline))
            return false;

    auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (bytes.data(), (int) headerEnd));
    const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", {});
    request.method = requestLine[0];
    // The path is the request target as sent, query included, so "/a?x=1" needs its own reply and
    // is not found under "/a".
    request.path = requestLine[1];
    // Only the first colon splits a line, so a host value with a port keeps its own.
    for (int i = 1; i < lines.size(); ++i)
        request.headers.set (lines[i].upToFirstOccurrenceOf (":", false, false).trim(),
                             lines[i].fromFirstOccurrenceOf (":", false, false).trim());

    // Header names are case-insensitive; JUCE's curl code sends "Content-length".
    auto header = [&request] (const char* name) {
        for (int i = 0; i < request.headers.size(); ++i)
            if (request.headers.getAllKeys()[i].equalsIgnoreCase (name))
                return request.headers.getAllValues()[i];
        return juce::String();
    };
    // The client may hold its body back until this interim answer comes.
    if (header ("Expect").equalsIgnoreCase ("100-continue"))
        sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n");

    // A missing or negative length counts as 0, so the request is taken to have no body.
    const auto bodyLength = (size_t) juce::jmax (0, header ("Content-Length").getIntValue());
    // The last header read may have brought part of the body. In "GET /a
    // HTTP/1.1\r\nContent-Length: 5\r\n\r\nhe", headerEnd is 34, the body starts at 38 with "he",
    // and reading goes on until 5 bytes are there.
    std::string body = bytes.substr (headerEnd + 4);
    while (body.size() < bodyLength)
        if (body.size() > maxRequestBytes || ! readSome (connection, body, stopping, deadline))
            return false;

    request.body = juce::String::fromUTF8 (body.data(), (int) body.size());
    return true;
}

// False when the client hung up or the service is stopping, so nothing is answered.
bool StandInWebService::holdBack (juce::StreamingSocket& connection, int delayMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) delayMs;
    while (juce::Time::getMillisecondCounter() < until)
    {
        if (stopping.wait (0))
            return false;
        if (const int ready = connection.waitUntilReady (true, pollMs); ready != 0)
        {
            char probe;
            // A readable socket that yields no byte means the client hung up. A byte that does
            // arrive is dropped and the wait goes on.
            if (ready < 0 || connection.read (&probe, 1, false) <= 0)
                return false;
        }
    }
    return true;
}

StandInWebService::Reply StandInWebService::replyFor (const juce::String& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    if (const auto found = replies.find (path); found != replies.end())
        return found->second;
    // The fallback still carries a JSON body, so a client that parses it gets an empty object.
    return json ("{}", 404);
}

void StandInWebService::writeReply (juce::StreamingSocket& connection, const Reply& reply)
{
    // Converted first because Content-Length counts UTF-8 bytes, not characters: "é" is one
    // character but 2 bytes.
    const auto body = reply.body.toStdString();
    juce::String head;
    head << "HTTP/1.1 " << reply.status << " " << reasonFor (reply.status) << "\r\n"
         << "Content-Type: application/json\r\n"
         << "Content-Length: " << (int) body.size() << "\r\n"
         << "Connection: close\r\n";
    // The reply's own headers are added after the fixed ones and do not replace them.
    for (const auto& name : reply.headers.getAllKeys())
        head << name << ": " << reply.headers[name] << "\r\n";
    head << "\r\n";
    sendAll (connection, head.toStdString() + body);
}
