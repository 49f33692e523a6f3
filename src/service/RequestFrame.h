#pragma once

#include "RequestAbort.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>

// What every request to the service shares: the transport and its bounds, reading the
// whole reply, judging it by its status code and the failure line.
//
// Requests go through cpp-httplib rather than the framework's URL streams: on Linux those
// run on libcurl's multi interface, and the framework waits a fixed 100 ms before the
// first transfer of every request (no socket exists yet to wait on), which a poll loop and
// a local service pay on every request.
class RequestFrame
{
public:
    struct Reply
    {
        // False when no stream could be opened (the service is unreachable or silent).
        bool opened = false;
        int statusCode = 0;
        juce::String text;

        bool succeeded() const { return opened && statusCode < 300; }
    };

    // Bounds a whole request, connecting, sending, redirects and a reply that stalls
    // included: a service that accepts a connection and never answers must not hold the
    // caller for longer.
    static constexpr int timeoutMs = 5000;

    // Redirects followed at most; the next one is handed back as the reply.
    static constexpr int maxRedirects = 5;

    // A file sent as one field of a multipart form.
    struct Upload
    {
        juce::String fieldName, fileName, mimeType;
        juce::MemoryBlock data;
    };

    // Sends the request (a POST when it has POST data or an upload, a GET otherwise) and
    // reads the whole reply. `headers` are extra request headers, one "Name: value" per
    // line. http and https URLs; certificates are checked against the system's. A
    // cancelled `abort` ends it at once, unopened.
    static Reply send (const juce::URL& url,
                       juce::URL::ParameterHandling handling,
                       const juce::String& headers = {},
                       const Upload* upload = nullptr,
                       RequestAbort* abort = nullptr,
                       int budgetMs = timeoutMs);

    // A DELETE of the URL, bounded like every request.
    static Reply sendDelete (const juce::URL& url, RequestAbort* abort = nullptr);

    // For the poll and version requests: attempts the request again at once while it fails
    // (no stream, or a status of 300 and above), at most `attempts` times in all, telling
    // `onFailedAttempt` about each failure. All the attempts together stay within
    // `budgetMs`. The successful reply, or nothing when every attempt failed.
    static std::optional<Reply> sendWithRetries (const juce::URL& url,
                                                 juce::URL::ParameterHandling handling,
                                                 int attempts,
                                                 const std::function<void (const Reply&)>& onFailedAttempt,
                                                 RequestAbort* abort = nullptr,
                                                 int budgetMs = timeoutMs);

    struct Download
    {
        bool succeeded = false;
        int statusCode = 0;
        juce::int64 received = 0, total = 0;
        // A WAV downloaded to disk, read back on the download's thread so that it is
        // played from memory; null when it could not be.
        std::shared_ptr<const juce::MemoryBlock> wav;
    };

    // Streams a GET's body into `target` (created or replaced), never holding it whole.
    // Gives up when connecting takes longer than the time-out or no data comes for that
    // long; `onProgress` hears (bytes so far, total or 0) on the calling thread. On any
    // failure `target` is deleted.
    static Download download (const juce::URL& url,
                              const juce::File& target,
                              const std::function<void (juce::int64, juce::int64)>& onProgress,
                              RequestAbort* abort = nullptr);

    // The same GET held in memory, for a body wanted at once: `body` receives it, and is
    // emptied on any failure.
    static Download fetch (const juce::URL& url, juce::MemoryBlock& body, RequestAbort* abort = nullptr);

    // Hands a worker's outcome to the message thread. It is dropped when the worker is gone
    // by then or when its run was cancelled after `ticket` was taken. The worker must be
    // weak-referenceable and have a RequestAbort named `requestAbort`.
    template <typename Worker>
    static void post (Worker& worker, juce::uint32 ticket, std::function<void (Worker&)> outcome)
    {
        juce::MessageManager::callAsync ([self = juce::WeakReference<Worker> (&worker), ticket, outcome = std::move (outcome)] {
            if (auto* alive = self.get(); alive != nullptr && alive->requestAbort.isCurrent (ticket))
                outcome (*alive);
        });
    }

    // "[Tag] failed, status_code: 413 reason: <reply text>"
    static void logFailure (const juce::String& tag, const Reply& reply);

private:
    // A GET's body handed to `sink` as it arrives, with the total length once it is known
    // (0 before); a sink that returns false ends it as failed.
    static Download receive (const juce::URL& url,
                             const std::function<bool (const char*, size_t, juce::int64 total)>& sink,
                             const std::function<void (juce::int64, juce::int64)>& onProgress,
                             RequestAbort* abort);

    RequestFrame() = delete;
};
