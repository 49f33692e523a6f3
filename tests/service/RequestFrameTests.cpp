/*
 * Tests of RequestFrame against a loopback FakeService. They cover single sends judged by status,
 * extra headers, retries with a failure callback, unreachable hosts, the stderr failure line, the
 * redirect limit and cancelling through RequestAbort. Each test first programs the fake's answers,
 * then sends, then checks both the reply fields and what the fake recorded. The retry test relies
 * on the fake repeating its last programmed answer. The cancel test relies on the fake holding a
 * stalled request open until it is released or destroyed.
 */
#include "service/RequestFrame.h"
#include "support/FakeService.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// This is the path as the fake records it. baseUrl already carries the /music/api/plugin prefix,
// so pollUrl only appends the /v1/vocal/abc tail.
const std::string pollPath = "/music/api/plugin/v1/vocal/abc";

juce::URL pollUrl (const FakeService& service) { return juce::URL (service.baseUrl() + "/v1/vocal/abc"); }
} // namespace

TEST (RequestFrame, RepliesAreJudgedByTheirStatus)
{
    FakeService service;
    struct Case
    {
        FakeService::Answer answer;
        bool succeeded;
    };

    // Statuses 200 and 299 count as success, and 300 and above count as failure. Every case still
    // expects opened to be true and the body to come back unchanged, whatever its content type.
    const Case cases[] = {
        { { 200, R"({"uid": "abc"})" }, true },
        { { 299, "" }, true },
        { { 300, "moved?", "text/plain" }, false },
        { { 404, "missing", "text/plain" }, false },
        { { 503, R"({"externalMessage": "busy"})" }, false },
    };

    for (const auto& c : cases)
    {
        // Programming the same method and path again replaces the earlier answer, so each pass of
        // the loop gets only its own case.
        service.answer ("GET", pollPath, c.answer);
        const auto reply = RequestFrame::send (pollUrl (service), juce::URL::ParameterHandling::inAddress);

        EXPECT_TRUE (reply.opened) << c.answer.status;
        EXPECT_EQ (reply.statusCode, c.answer.status);
        EXPECT_EQ (reply.text, juce::String (c.answer.body));
        EXPECT_EQ (reply.succeeded(), c.succeeded) << c.answer.status;
    }
}

TEST (RequestFrame, ExtraHeadersAreSent)
{
    FakeService service;
    service.answer ("POST", "/music/api/plugin/v1/vocal", { 201, "{}" });
    // The two-byte body "{}" goes in the POST data, and the test checks below that it arrives as
    // the request body.
    const auto url = juce::URL (service.baseUrl() + "/v1/vocal").withPOSTData (juce::MemoryBlock ("{}", 2));

    const auto reply = RequestFrame::send (url, juce::URL::ParameterHandling::inPostData, "Content-Type: application/json");

    EXPECT_EQ (reply.statusCode, 201);
    // This is an ASSERT, not an EXPECT, so requests()[0] is only read once exactly one request is
    // known to exist.
    ASSERT_EQ (service.requestCount(), 1u);
    EXPECT_EQ (service.requests()[0].header ("Content-Type"), "application/json");
    EXPECT_EQ (service.requests()[0].body, "{}");
}

TEST (RequestFrame, FailedAttemptsAreRepeatedUpToTheLimit)
{
    FakeService service;
    int failures = 0;
    const auto countFailure = [&] (const RequestFrame::Reply&) { ++failures; };

    // Two failures, then an answer: three attempts, the third one used.
    service.answer ("GET", pollPath, { { 500, "a" }, { 502, "b" }, { 200, R"({"status": "ongoing"})" } });
    // Trace: attempt 1 gets 500 and attempt 2 gets 502, and each is passed to countFailure.
    // Attempt 3 gets 200 and is returned, so with a limit of 3 the callback runs twice.
    auto reply = RequestFrame::sendWithRetries (pollUrl (service), juce::URL::ParameterHandling::inAddress, 3, countFailure);
    ASSERT_TRUE (reply.has_value());
    EXPECT_EQ (reply->statusCode, 200);
    EXPECT_EQ (failures, 2);
    EXPECT_EQ (service.requestCount(), 3u);

    // Failing throughout: exactly three attempts, then nothing.
    failures = 0;
    // With a single answer the fake repeats 500 for every request. The count reaches 6 because the
    // fake's record still holds the three requests from the first half.
    service.answer ("GET", pollPath, { 500, "down" });
    reply = RequestFrame::sendWithRetries (pollUrl (service), juce::URL::ParameterHandling::inAddress, 3, countFailure);
    EXPECT_FALSE (reply.has_value());
    EXPECT_EQ (failures, 3);
    EXPECT_EQ (service.requestCount(), 6u);
}

TEST (RequestFrame, AnUnreachableHostFailsEveryAttempt)
{
    std::vector<RequestFrame::Reply> failed;
    // This is port 1 on loopback, where the test expects no listener, so no connection ever opens.
    // Each of the three attempts still reaches the callback, with opened false.
    const auto reply = RequestFrame::sendWithRetries (juce::URL ("http://127.0.0.1:1/music/api/plugin/v1/verification/0.11.2"),
                                                      juce::URL::ParameterHandling::inAddress,
                                                      3,
                                                      [&] (const RequestFrame::Reply& r) { failed.push_back (r); });

    EXPECT_FALSE (reply.has_value());
    ASSERT_EQ (failed.size(), 3u);
    for (const auto& r : failed)
        EXPECT_FALSE (r.opened);
}

TEST (RequestFrame, FailureLineQuotesStatusAndReply)
{
    RequestFrame::Reply reply;
    reply.opened = true;
    reply.statusCode = 413;
    reply.text = "too big";

    testing::internal::CaptureStderr();
    RequestFrame::logFailure ("MidiConverterApi", reply);
    // The exact line is the bracketed tag, then the status code, then the reply text, ending in a
    // newline.
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "[MidiConverterApi] failed, status_code: 413 reason: too big\n");
}

TEST (RequestFrame, RedirectsAreFollowedUpToFive)
{
    FakeService service;
    const auto hop = [&] (int n) { return "/hop/" + std::to_string (n); };

    // /hop/0 -> /hop/1 -> ... -> /hop/N, which answers.
    const auto chain = [&] (int redirects) {
        for (int i = 0; i < redirects; ++i)
        {
            FakeService::Answer moved { 302, "", "text/plain" };
            // Even hops give an absolute Location and odd hops give a path only, so one chain
            // exercises both forms.
            moved.headers = { { "Location", i % 2 == 0 ? service.url().toStdString() + hop (i + 1) : hop (i + 1) } };
            service.answer ("GET", hop (i), moved);
        }

        service.answer ("GET", hop (redirects), { 200, R"({"status": "ongoing"})" });
        // chain(5) makes hops 0 to 4 redirect and hop 5 answer 200, five redirects in all.
        // chain(6) reprograms hop 5 as a redirect, so the sixth 302 comes back as the reply.
        return RequestFrame::send (juce::URL (service.url() + hop (0).c_str()), juce::URL::ParameterHandling::inAddress);
    };

    const auto five = chain (5);
    EXPECT_EQ (five.statusCode, 200);
    EXPECT_EQ (five.text, R"({"status": "ongoing"})");

    // A sixth redirect is the answer, and a failure.
    const auto six = chain (6);
    EXPECT_EQ (six.statusCode, 302);
    EXPECT_FALSE (six.succeeded());
}

TEST (RequestFrame, ACancelEndsARequestInFlightAtOnce)
{
    FakeService service;
    service.stall ("GET", pollPath);

    RequestAbort abort;
    abort.begin();
    std::thread canceller ([&] {
        // Cancelling only after the fake has recorded the request means the abort hits a request
        // already in flight, not one that has not started yet.
        while (service.requestCount() == 0)
            juce::Thread::sleep (1);
        abort.cancel();
    });

    const auto started = juce::Time::getMillisecondCounter();
    const auto reply = RequestFrame::send (pollUrl (service), juce::URL::ParameterHandling::inAddress, {}, nullptr, &abort);
    const auto waited = juce::Time::getMillisecondCounter() - started;
    canceller.join();

    EXPECT_FALSE (reply.opened);
    // Far below the 5 s the request would otherwise wait for.
    EXPECT_LT (waited, 2000u);

    // Later requests of the cancelled run do not go out at all.
    EXPECT_FALSE (RequestFrame::send (pollUrl (service), juce::URL::ParameterHandling::inAddress, {}, nullptr, &abort).opened);
    // The count is still one, because the second send, made with the cancelled abort, never
    // reached the fake.
    EXPECT_EQ (service.requestCount(), 1u);
}
