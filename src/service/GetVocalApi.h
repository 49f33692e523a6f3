#pragma once

#include "model/Settings.h"
#include "RequestAbort.h"
#include "score/vocalResult.h"

#include <juce_core/juce_core.h>
#include <optional>

// Asks the service for a rendering job's state. Tries again at once while the service
// fails, up to the retry limit, all attempts together within the request time-out. Runs
// on a thread of its own so a silent service never holds the window.
class GetVocalApi : public juce::Thread
{
public:
    explicit GetVocalApi (Settings& settings);

    // Cancels the poll in flight and waits for the thread.
    ~GetVocalApi() override;

    // The service holds a poll until the job has ended or this many seconds have passed,
    // so an ended job is seen at once; polls are still at most one a second.
    static constexpr int waitSeconds = 1;

    // The job as the service reports it, or nothing when the request failed. On the
    // calling thread.
    std::optional<vocalResult> poll (const juce::String& uid);

    // Polls `uid` on this thread; the outcome goes to onPolled on the message thread,
    // unless cancelled first. The thread must not be running.
    void startPoll (const juce::String& uid);

    // Ends the poll in flight; its outcome is dropped.
    void cancelPoll() { requestAbort.cancel(); }

    std::function<void (const std::optional<vocalResult>&)> onPolled;

    void run() override;

    RequestAbort requestAbort;

private:
    Settings& settings;
    juce::String polledUid;
    juce::uint32 ticket = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GetVocalApi)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GetVocalApi)
};
