/*
 * Holds a run counter, a cancelled flag and the hook that shuts a connection.
 */
#include "RequestAbort.h"

juce::uint32 RequestAbort::begin()
{
    cancelled = false;
    return runs.load();
}

void RequestAbort::cancel()
{
    const std::lock_guard<std::mutex> hold (lock);
    cancelled = true;
    ++runs;

    if (shut)
        shut();
}

bool RequestAbort::attach (std::function<void()> shutConnection)
{
    const std::lock_guard<std::mutex> hold (lock);

    // Uses the same lock as cancel(), so a cancel either comes first or finds the hook.
    if (cancelled)
        return false;

    shut = std::move (shutConnection);
    return true;
}

void RequestAbort::detach()
{
    const std::lock_guard<std::mutex> hold (lock);
    shut = nullptr;
}
