/*
 * Runs one version check on its own thread. The request is retried within a time budget, and each
 * failed attempt records the latest error. The outcome is then posted to the message thread as
 * accepted, unreachable or rejected. The ticket taken in startRequest ties that post to its run,
 * and the destructor cancels and waits before the weak reference is cleared.
 */
#include "VersionApi.h"

#include "RequestFrame.h"
#include "score/Diagnostics.h"
#include "score/ScoreJson.h"

VersionApi::VersionApi (Settings& s, const juce::String& programVersion)
    : juce::Thread ("Version API")
    , version (programVersion)
    , settings (s)
{
    // Creates the weak reference's shared pointer here on the constructing thread, so the worker
    // only copies it when it posts.
    juce::WeakReference<VersionApi> { this };
}

VersionApi::~VersionApi()
{
    // Cancelling first ends a request in flight at once, so a stopThread with no time limit does
    // not wait out a time-out; clearing afterwards drops any outcome still queued.
    requestAbort.cancel();
    stopThread (-1);
    masterReference.clear();
}

void VersionApi::startRequest()
{
    ticket = requestAbort.begin();
    startThread();
}

void VersionApi::run()
{
    juce::String lastError;
    auto reached = false;

    // The budget grows with the attempts: a retry limit of 3 allows 15000 ms in all.
    const auto reply = RequestFrame::sendWithRetries (
        juce::URL (settings.baseUrl + "/v1/verification/" + version),
        juce::URL::ParameterHandling::inAddress,
        settings.retryLimit,
        [&lastError, &reached] (const RequestFrame::Reply& failed) {
            if (! failed.opened)
            {
                Diagnostics::write ("[VersionApi] url create input stream is nullptr");
                lastError = "failed to create input stream";
                return;
            }

            // Once any attempt has opened a stream, the run ends as rejected with the message of
            // the last failed attempt, even if that last attempt was unopened.
            reached = true;
            RequestFrame::logFailure ("VersionApi", failed);
            apiErrorResult error;
            lastError = jsonToErrorResult (failed.text, error) ? error.externalMessage : failed.text;
        },
        &requestAbort,
        RequestFrame::timeoutMs * settings.retryLimit);

    if (reply)
        RequestFrame::post<VersionApi> (*this, ticket, [] (VersionApi& api) { api.onVersionAccepted(); });
    else if (! reached)
        RequestFrame::post<VersionApi> (*this, ticket, [] (VersionApi& api) { api.onServiceUnreachable(); });
    else
        RequestFrame::post<VersionApi> (*this, ticket, [lastError] (VersionApi& api) { api.onVersionRejected (lastError); });
}
