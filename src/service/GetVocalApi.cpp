/*
 * Polls one job's state, either directly with poll() or on the worker via startPoll(). The
 * worker's outcome goes through RequestFrame::post, tagged with the ticket taken at start.
 */
#include "GetVocalApi.h"

#include "RequestFrame.h"
#include "score/Diagnostics.h"
#include "score/ScoreJson.h"

GetVocalApi::GetVocalApi (Settings& s)
    : juce::Thread ("Get Vocal API")
    , settings (s)
{
    // Made here, on the message thread, so the worker only ever copies it.
    juce::WeakReference<GetVocalApi> { this };
}

GetVocalApi::~GetVocalApi()
{
    requestAbort.cancel();
    stopThread (-1);
    masterReference.clear();
}

std::optional<vocalResult> GetVocalApi::poll (const juce::String& uid)
{
    // All attempts share one deadline, and each failed attempt is logged before the next one,
    // whether it was unopened or returned an error status.
    const auto reply = RequestFrame::sendWithRetries (
        juce::URL (settings.baseUrl + "/v1/vocal/" + uid).withParameter ("wait", juce::String (waitSeconds)),
        juce::URL::ParameterHandling::inAddress,
        settings.retryLimit,
        [] (const RequestFrame::Reply& failed) {
            if (! failed.opened)
                Diagnostics::write ("[GetVocalApi] url create input stream is nullptr");
            else
                RequestFrame::logFailure ("GetVocalApi", failed);
        },
        &requestAbort);

    if (! reply)
    {
        Diagnostics::write ("over retry limit");
        return std::nullopt;
    }

    vocalResult job;

    // A reply that arrived but does not parse counts as no answer, the same as a failed request.
    if (! jsonToVocalResult (reply->text, job))
        return std::nullopt;

    return job;
}

void GetVocalApi::startPoll (const juce::String& uid)
{
    polledUid = uid;
    // run() reads this ticket when posting, and begin() also clears an earlier cancel.
    ticket = requestAbort.begin();
    startThread();
}

void GetVocalApi::run()
{
    auto job = poll (polledUid);

    RequestFrame::post<GetVocalApi> (*this, ticket, [job] (GetVocalApi& api) {
        if (api.onPolled)
            api.onPolled (job);
    });
}
