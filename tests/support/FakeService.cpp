/*
 * An HTTP fake built on httplib. One handler serves every method and path: it records each
 * request, then answers from a queue of programmed answers kept for each method and path.
 * Recording, programming and stall release share one mutex. Stalled handlers wait on a condition
 * variable until releaseStalls, which the destructor calls before stopping the server so no
 * handler stays blocked. The constructor binds a free loopback port and listens on a thread of its
 * own.
 */
#include "FakeService.h"

#include <httplib.h>
#include <thread>

std::string FakeService::Request::header (const std::string& name) const
{
    // Names match without regard to case, and multimap order decides which value comes first when
    // a header repeats.
    for (const auto& [key, value] : headers)
        if (juce::String (key).equalsIgnoreCase (juce::String (name)))
            return value;

    return {};
}

FakeService::FakeService()
    : server (std::make_unique<httplib::Server>())
{
    const auto handle = [this] (const httplib::Request& request, httplib::Response& response) {
        Request record;
        record.method = request.method;
        record.path = request.path;
        record.body = request.body;
        record.headers.insert (request.headers.begin(), request.headers.end());

        for (const auto& [field, file] : request.files)
            record.parts.push_back ({ file.name, file.filename, file.content_type, file.content });

        {
            // The scope ends before nextAnswerFor, which takes the same mutex. Holding the lock
            // across that call would deadlock.
            const std::lock_guard<std::mutex> guard (lock);
            received.push_back (record);
        }

        const auto reply = nextAnswerFor (request.method, request.path);

        if (reply.stall)
        {
            std::unique_lock<std::mutex> guard (lock);
            // A stalled request keeps its connection until releaseStalls sets releasing, then
            // answers 503.
            stallsReleased.wait (guard, [this] { return releasing; });
            response.status = 503;
            return;
        }

        if (reply.delayMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (reply.delayMs));

        response.status = reply.status;

        for (const auto& [name, value] : reply.headers)
            response.set_header (name, value);

        if (reply.stallMidBody)
        {
            // httplib passes the offset sent so far. At offset 0 this writes the first half, for
            // example 5 bytes of a 10-byte body. On the next call it waits for release, then
            // returns false, which ends the response short.
            response.set_content_provider (reply.body.size(), reply.contentType, [this, body = reply.body] (size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write (body.data(), body.size() / 2);

                std::unique_lock<std::mutex> guard (lock);
                stallsReleased.wait (guard, [this] { return releasing; });
                return false;
            });
            return;
        }

        response.set_content (reply.body, reply.contentType.c_str());
    };

    server->Get (".*", handle);
    server->Post (".*", handle);
    server->Put (".*", handle);
    server->Delete (".*", handle);

    // Bound and listening from here on: connections wait in the backlog until the loop runs.
    boundPort = server->bind_to_any_port ("127.0.0.1");
    listener = std::make_unique<std::thread> ([this] { server->listen_after_bind(); });
}

FakeService::~FakeService()
{
    // Releasing first lets handler threads stuck in a stall return, so stop and join can finish.
    releaseStalls();
    server->stop();
    listener->join();
}

juce::String FakeService::url() const { return "http://127.0.0.1:" + juce::String (boundPort); }

juce::String FakeService::baseUrl() const { return url() + "/music/api/plugin"; }

void FakeService::answer (const std::string& method, const std::string& path, std::vector<Answer> programmed)
{
    const std::lock_guard<std::mutex> guard (lock);
    answers[{ method, path }] = std::move (programmed);
}

FakeService::Answer FakeService::nextAnswerFor (const std::string& method, const std::string& path)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = answers.find ({ method, path });

    // A method and path that were never programmed, or were programmed with an empty list, answer
    // 404.
    if (found == answers.end() || found->second.empty())
        return { 404, "no such endpoint", "text/plain", false };

    auto& queue = found->second;
    const auto next = queue.front();

    // Only answers before the last one are used up. A queue of 500, 502, 200 gives 500, then 502,
    // then 200 for every later request.
    if (queue.size() > 1)
        queue.erase (queue.begin());

    return next;
}

std::vector<FakeService::Request> FakeService::requests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Returns a copy, so callers read a snapshot without holding the lock.
    return received;
}

size_t FakeService::requestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received.size();
}

void FakeService::releaseStalls()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        releasing = true;
    }

    stallsReleased.notify_all();
}

std::vector<FakeService::Request> FakeService::requestsTo (const std::string& path) const
{
    std::vector<Request> found;

    for (auto& request : requests())
        if (request.path == path)
            found.push_back (request);

    return found;
}
