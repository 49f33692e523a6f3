/*
 * Sends the score as a JSON POST on the worker thread and hands the outcome to the message thread.
 * startRequest() takes a ticket from requestAbort. Errors go through RequestFrame::post with that
 * ticket, and the success path checks the ticket itself once it is on the message thread. When the
 * run was retired, a job the service still made reaches onCreateVocalAbandoned, so the owner can
 * remove it.
 */
#include "CreateVocalApi.h"

#include "score/Diagnostics.h"
#include "score/ScoreJson.h"
#include "RequestFrame.h"

CreateVocalApi::CreateVocalApi (Settings& s)
    : juce::Thread ("Async Create Vocal API")
    , settings (s)
{
    // Made here, on the message thread, so the worker only ever copies it.
    juce::WeakReference<CreateVocalApi> { this };
}

CreateVocalApi::~CreateVocalApi()
{
    // The request ends at once; waiting cannot hang and killing the thread could abort.
    requestAbort.cancel();
    stopThread (-1);
    // Cleared last, so callbacks already queued with callAsync find a null reference and return
    // instead of reaching a destroyed object.
    masterReference.clear();
}

void CreateVocalApi::startRequest()
{
    // begin() clears any earlier cancel, so this run's request is allowed to attach its
    // connection.
    ticket = requestAbort.begin();
    startThread();
}

void CreateVocalApi::run()
{
    const auto reportError = [this] (const juce::String& message) {
        RequestFrame::post<CreateVocalApi> (*this, ticket, [message] (CreateVocalApi& api) { api.onCreateVocalError (message); });
    };

    Diagnostics::write ("[CreateVocalApi] start");
    const auto body = vocalRequestToJsonText (request);
    Diagnostics::write ("[CreateVocalApi] body: " + body);

    const auto url = juce::URL (settings.baseUrl + "/v1/vocal").withPOSTData (juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
    // Cancelled or retired before sending: the run ends here with no hook at all.
    if (! requestAbort.isCurrent (ticket))
        return;

    Diagnostics::write ("[CreateVocalApi] fire request");
    const auto reply = RequestFrame::send (url, juce::URL::ParameterHandling::inPostData, "Content-Type: application/json", nullptr, &requestAbort);

    if (! reply.opened)
    {
        Diagnostics::write ("[CreateVocalApi] url create input stream is nullptr");
        reportError ("fire create vocal request failed");
        return;
    }

    Diagnostics::write ("[CreateVocalApi] get response");

    if (reply.statusCode == 403)
    {
        reportError (juce::String (juce::CharPointer_UTF8 ("請到官網同意使用者條款")));
        return;
    }

    if (reply.statusCode < 300)
    {
        vocalResult job;
        const auto parsed = jsonToVocalResult (reply.text, job);

        // The ticket is copied now because the member may hold a newer run's ticket by the time
        // this callback runs.
        juce::MessageManager::callAsync ([self = juce::WeakReference<CreateVocalApi> (this), ticket = ticket, parsed, job] {
            auto* api = self.get();

            if (api == nullptr)
                return;

            // Stale run: an unparsed reply is dropped silently, while a parsed one is a job that
            // exists on the service and is handed on for removal.
            if (! api->requestAbort.isCurrent (ticket))
            {
                if (parsed)
                    api->onCreateVocalAbandoned (job);
            }
            else if (parsed)
                api->onCreateVocalSuccess (job);
            else
                api->onCreateVocalError ("failed to parse create vocal result");
        });
        return;
    }

    RequestFrame::logFailure ("CreateVocalApi", reply);
    apiErrorResult error;
    const auto usable = jsonToErrorResult (reply.text, error);
    reportError (usable ? error.externalMessage : error.message);
}
