#pragma once

#include "model/Settings.h"
#include "RequestAbort.h"

#include <juce_core/juce_core.h>

#include <mutex>

// Tells the service that jobs are no longer wanted (DELETE /v1/vocal/UID), so it stops
// rendering them. Fire and forget: the requests go out one after another on a thread of
// their own (started with the first), each bounded by the request time-out; the answers are only logged.
class DeleteVocalApi : private juce::Thread
{
public:
    explicit DeleteVocalApi (Settings& settings);

    // Gives up the requests not yet sent and ends the one in flight.
    ~DeleteVocalApi() override;

    // Any thread.
    void remove (const juce::String& uid);

private:
    void run() override;

    Settings& settings;
    RequestAbort requestAbort;
    std::mutex lock;
    juce::StringArray waiting; // guarded by `lock`

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteVocalApi)
};
