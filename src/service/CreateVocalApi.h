#pragma once

#include "score/createVocalRequest.h"
#include "model/Settings.h"
#include "score/vocalResult.h"
#include "RequestAbort.h"

#include <juce_core/juce_core.h>

// Posts a score to the service as a new rendering job. One request per start; each run
// ends with exactly one of the two hooks, on the message thread, unless it was cancelled.
class CreateVocalApi : public juce::Thread
{
public:
    explicit CreateVocalApi (Settings& settings);

    // Cancels the request in flight and waits for the thread.
    ~CreateVocalApi() override;

    // Written by the owner before each start, while the thread is not running.
    createVocalRequest request;

    // Starts a run with `request`; the thread must not be running.
    void startRequest();

    // Ends the request in flight; nothing of this run reaches the hooks afterwards.
    void cancelRequest() { requestAbort.cancel(); }

    // Like cancelRequest(), but a request already sent is still answered: the service may
    // have made the job, and only its answer tells which one to remove.
    void retireRequest() { requestAbort.retire(); }

    void run() override;

    virtual void onCreateVocalSuccess (const vocalResult& job) = 0;
    virtual void onCreateVocalError (const juce::String& message) = 0;

    // A job made for a retired run, on the message thread.
    virtual void onCreateVocalAbandoned (const vocalResult&) {}

    RequestAbort requestAbort;

private:
    Settings& settings;
    juce::uint32 ticket = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CreateVocalApi)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateVocalApi)
};
