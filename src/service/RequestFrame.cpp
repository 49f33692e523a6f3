/*
 * Sends HTTP requests with cpp-httplib and handles redirects, time limits and cancellation itself.
 * Each public call builds an Outgoing and passes it to exchange(). exchange() makes one client per
 * hop, hangs that client's stop() on the RequestAbort while the hop runs, and returns an Incoming
 * that replyOf() turns into a Reply. sendWithRetries() spreads one deadline over several send()
 * calls, and receive() streams a body into a sink, which download() and fetch() point at a file or
 * a memory block.
 */
#include "RequestFrame.h"

#include "score/Diagnostics.h"

#include <httplib.h>

#include <utility>

namespace
{
struct Endpoint
{
    std::string origin, path;
};

std::optional<Endpoint> endpointOf (const juce::URL& url, bool withParameters)
{
    const auto scheme = url.getScheme().toLowerCase();

    if ((scheme != "http" && scheme != "https") || url.getDomain().isEmpty())
        return std::nullopt;

    auto origin = scheme + "://" + url.getDomain();

    if (url.getPort() > 0)
        origin << ":" << url.getPort();

    return Endpoint { origin.toStdString(), ("/" + url.getSubPath (withParameters)).toStdString() };
}

// Where a redirect leads: an absolute URL, or a path on the same origin.
juce::URL redirectTarget (const Endpoint& from, const std::string& location)
{
    const juce::String text (location);
    const juce::String origin (from.origin);

    if (text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://"))
        return juce::URL (text);

    if (text.startsWith ("//"))
        return juce::URL (origin.upToFirstOccurrenceOf ("//", false, false) + text);

    if (text.startsWith ("/"))
        return juce::URL (origin + text);

    // Relative to the current path's directory: b from /v1/a becomes origin plus /v1/b.
    return juce::URL (origin + juce::String (from.path).upToLastOccurrenceOf ("/", true, false) + text);
}

bool isRedirect (int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Milliseconds until `deadline` (a millisecond counter value), at least 0.
int remainingMs (juce::uint32 deadline)
{
    const auto now = juce::Time::getMillisecondCounter();
    // The counter is unsigned, so a deadline that has passed is clamped to 0 rather than wrapping.
    return deadline > now ? (int) (deadline - now) : 0;
}

// Describes what to send and is kept across redirects; a 303 rewrites it into a GET.
struct Outgoing
{
    std::string method;
    httplib::Headers headers;
    std::string body, contentType;
    // When set, the request goes out as a one-item multipart form and body is not used.
    const RequestFrame::Upload* upload = nullptr;

    // A download: the body goes here as it comes instead of into the reply.
    httplib::ContentReceiver receiver;
    httplib::Progress progress;
};

struct Incoming
{
    // False when no usable answer came; replyOf() then ignores the other fields.
    bool opened = false;
    int status = 0;
    std::string body;
};

// One request, following at most maxRedirects redirects. Each step (connecting, sending,
// each wait for data) is bounded by `stepMs`, and all of it by `deadline` when not 0.
Incoming exchange (juce::URL url, bool withParameters, Outgoing out, RequestAbort* abort, juce::uint32 deadline, int stepMs)
{
    for (int redirects = 0;; ++redirects)
    {
        const auto endpoint = endpointOf (url, withParameters);
        // Each hop gets the step limit or what is left of the deadline, whichever is smaller; a
        // deadline of 0 means there is no overall limit.
        const auto left = deadline != 0 ? juce::jmin (stepMs, remainingMs (deadline)) : stepMs;

        if (! endpoint || left <= 0)
            return {};

        httplib::Client client (endpoint->origin);
        // The milliseconds are split into seconds and microseconds, so 2500 gives 2 seconds and
        // 500000 microseconds.
        client.set_connection_timeout (left / 1000, (left % 1000) * 1000);
        client.set_read_timeout (left / 1000, (left % 1000) * 1000);
        client.set_write_timeout (left / 1000, (left % 1000) * 1000);
        // The loop below follows redirects, so each hop gets its own time limit and its own abort
        // hook.
        client.set_follow_location (false);

        // The hook captures the client by reference; on every path after this, detach() below runs
        // before the client leaves scope.
        if (abort != nullptr && ! abort->attach ([&client] { client.stop(); }))
            return {};

        Incoming reply;
        std::string location;

        if (out.upload != nullptr)
        {
            const auto& data = out.upload->data;
            // An empty block gives an empty string without reading its data pointer.
            const httplib::MultipartFormDataItems items {
                { out.upload->fieldName.toStdString(), data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize()), out.upload->fileName.toStdString(), out.upload->mimeType.toStdString() }
            };

            if (auto result = client.Post (endpoint->path, out.headers, items))
            {
                reply = { true, result->status, result->body };
                location = result->get_header_value ("Location");
            }
        }
        else
        {
            httplib::Request request;
            request.method = out.method;
            request.path = endpoint->path;
            request.headers = out.headers;
            request.body = out.body;

            // Content-Type is only sent with a body; headersOf() keeps it apart for this reason.
            if (! out.body.empty())
                request.set_header ("Content-Type", out.contentType);

            // The whole request stays within its deadline even while data trickles in.
            request.progress = [&out, deadline] (uint64_t current, uint64_t total) {
                // Returning false cancels the transfer, either once the deadline has passed or
                // when the caller's own progress asks to stop.
                return (deadline == 0 || remainingMs (deadline) > 0) && (! out.progress || out.progress (current, total));
            };

            if (out.receiver)
            {
                // Only a successful answer's body is taken; a redirect or a failure ends here.
                request.response_handler = [&reply, &location] (const httplib::Response& response) {
                    // Runs before the body arrives; refusing a status of 300 or more ends the
                    // transfer with the status and Location already saved.
                    reply = { true, response.status, {} };
                    location = response.get_header_value ("Location");
                    return response.status < 300;
                };
                request.content_receiver = [&out] (const char* data, size_t length, uint64_t, uint64_t) { return out.receiver (data, length); };
            }

            auto result = client.send (request);

            // When there is no result, a plain request counts as unopened, and so does a download
            // that failed before or during a body below 300. A download refused in the handler
            // keeps its status, so its redirect can still be followed.
            if (result)
            {
                reply = { true, result->status, out.receiver ? std::string() : result->body };
                location = result->get_header_value ("Location");
            }
            else if (! out.receiver || reply.status < 300)
                reply.opened = false;
        }

        // Cleared before the client is destroyed, so a later cancel() never stops a client that no
        // longer exists.
        if (abort != nullptr)
            abort->detach();

        // Once maxRedirects hops have been followed, a further redirect reply is returned as it
        // is.
        if (! reply.opened || ! isRedirect (reply.status) || location.empty() || redirects >= RequestFrame::maxRedirects)
            return reply;

        url = redirectTarget (*endpoint, location);
        // The Location's query belongs to its path, so parameters stay in the address from this
        // hop on.
        withParameters = true;

        // A 303 asks for the result with a GET.
        if (reply.status == 303 && out.method != "GET")
        {
            // 301, 302, 307 and 308 keep the method and the body.
            out.method = "GET";
            out.body.clear();
            out.upload = nullptr;
        }
    }
}

// Parses "Name: value" lines and skips lines without a colon; Content-Type goes to contentType
// instead of the header list.
httplib::Headers headersOf (const juce::String& lines, std::string& contentType)
{
    httplib::Headers headers;

    for (const auto& line : juce::StringArray::fromLines (lines))
    {
        if (! line.containsChar (':'))
            continue;

        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim().toStdString();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim().toStdString();

        if (juce::String (name).equalsIgnoreCase ("Content-Type"))
            contentType = value;
        else
            headers.emplace (name, value);
    }

    return headers;
}

RequestFrame::Reply replyOf (const Incoming& incoming)
{
    RequestFrame::Reply reply;

    // An unopened exchange gives a default Reply that carries nothing of the partial answer.
    if (incoming.opened)
    {
        reply.opened = true;
        reply.statusCode = incoming.status;
        reply.text = juce::String::fromUTF8 (incoming.body.data(), (int) incoming.body.size());
    }

    return reply;
}
} // namespace

RequestFrame::Reply RequestFrame::send (const juce::URL& url, juce::URL::ParameterHandling handling, const juce::String& headers, const Upload* upload, RequestAbort* abort, int budgetMs)
{
    Outgoing out;
    // This is the type for a body unless the caller's headers give their own Content-Type.
    out.contentType = "application/x-www-form-urlencoded";
    out.headers = headersOf (headers, out.contentType);
    out.upload = upload;

    const auto postData = url.getPostDataAsMemoryBlock();
    out.method = upload != nullptr || ! postData.isEmpty() ? "POST" : "GET";

    if (! postData.isEmpty())
        out.body.assign (static_cast<const char*> (postData.getData()), postData.getSize());

    // The budget bounds both the whole exchange and each step. A budget of 0 or less still makes a
    // deadline, but the step limit of zero or less makes exchange() return unopened at once.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (1, budgetMs);
    return replyOf (exchange (url, handling == juce::URL::ParameterHandling::inAddress, std::move (out), abort, deadline, budgetMs));
}

RequestFrame::Reply RequestFrame::sendDelete (const juce::URL& url, RequestAbort* abort)
{
    Outgoing out;
    out.method = "DELETE";
    // Bounded like send() by timeoutMs, with any parameters kept in the address.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    return replyOf (exchange (url, true, std::move (out), abort, deadline, timeoutMs));
}

std::optional<RequestFrame::Reply> RequestFrame::sendWithRetries (const juce::URL& url,
                                                                  juce::URL::ParameterHandling handling,
                                                                  int attempts,
                                                                  const std::function<void (const Reply&)>& onFailedAttempt,
                                                                  RequestAbort* abort,
                                                                  int budgetMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (1, budgetMs);

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // Whatever time the earlier attempts left; none left is a failed attempt too.
        const auto left = remainingMs (deadline);
        // A cancelled run skips the call too; its empty Reply goes to onFailedAttempt like any
        // other failure.
        auto reply = left > 0 && (abort == nullptr || ! abort->isCancelled()) ? send (url, handling, {}, nullptr, abort, left) : Reply {};

        if (reply.succeeded())
            return reply;

        if (onFailedAttempt)
            onFailedAttempt (reply);
    }

    return std::nullopt;
}

RequestFrame::Download RequestFrame::receive (const juce::URL& url,
                                              const std::function<bool (const char*, size_t, juce::int64 total)>& sink,
                                              const std::function<void (juce::int64, juce::int64)>& onProgress,
                                              RequestAbort* abort)
{
    Download outcome;
    Outgoing out;
    out.method = "GET";
    auto sinkFailed = false;
    // Once the sink fails, the flag sticks and each later chunk is refused, which stops the
    // transfer; received still counts the refused chunk.
    out.receiver = [&] (const char* data, size_t length) {
        sinkFailed = sinkFailed || ! sink (data, length, outcome.total);
        outcome.received += (juce::int64) length;
        return ! sinkFailed;
    };
    // Keeps the announced total so the sink and the completeness check below can use it.
    out.progress = [&] (uint64_t current, uint64_t total) {
        outcome.total = (juce::int64) total;

        if (onProgress)
            onProgress ((juce::int64) current, (juce::int64) total);

        return true;
    };

    // With a deadline of 0, only each step is bounded by timeoutMs, so a long download goes on
    // while data keeps coming.
    const auto reply = exchange (url, true, std::move (out), abort, 0, timeoutMs);
    outcome.statusCode = reply.status;
    // A known total must match the bytes received, so a body cut short fails even with a status
    // below 300.
    outcome.succeeded = reply.opened && reply.status < 300 && ! sinkFailed && (outcome.total == 0 || outcome.received == outcome.total);
    return outcome;
}

RequestFrame::Download RequestFrame::download (const juce::URL& url,
                                               const juce::File& target,
                                               const std::function<void (juce::int64, juce::int64)>& onProgress,
                                               RequestAbort* abort)
{
    auto stream = std::make_unique<juce::FileOutputStream> (target);

    // Seeking to position 0 and truncating means a longer old file leaves no tail behind the new
    // data.
    if (stream->failedToOpen() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        return {};

    auto outcome = receive (
        url, [&stream] (const char* data, size_t length, juce::int64) { return stream->write (data, length); }, onProgress, abort);
    stream->flush();
    outcome.succeeded = outcome.succeeded && stream->getStatus().wasOk();
    // The stream is closed before the delete below, so the file is no longer held open.
    stream.reset();

    // A failed download leaves no partial file behind.
    if (! outcome.succeeded)
        target.deleteFile();

    return outcome;
}

RequestFrame::Download RequestFrame::fetch (const juce::URL& url, juce::MemoryBlock& body, RequestAbort* abort)
{
    body.reset();
    // With false, the stream writes from the start of the block instead of appending to it.
    juce::MemoryOutputStream stream (body, false);

    // Room for the whole body once its length is known: grown a step at a time, an 11 MB
    // WAV would be copied over and over.
    auto roomMade = false;
    const auto sink = [&stream, &roomMade] (const char* data, size_t length, juce::int64 total) {
        // std::exchange returns the old flag, so room is made only once, at the first chunk that
        // knows the total.
        if (total > 0 && ! std::exchange (roomMade, true))
            stream.preallocate ((size_t) total);

        return stream.write (data, length);
    };

    auto outcome = receive (url, sink, {}, abort);
    stream.flush();

    // A failed fetch leaves the block empty rather than half filled.
    if (! outcome.succeeded)
        body.reset();

    return outcome;
}

void RequestFrame::logFailure (const juce::String& tag, const Reply& reply)
{
    Diagnostics::write ("[" + tag + "] failed, status_code: " + juce::String (reply.statusCode) + " reason: " + reply.text);
}
