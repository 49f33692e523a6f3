#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

// Lets the message thread end a worker's request: cancel() shuts the connection in
// flight, so the request returns at once as failed, and makes every outcome of the run
// that was going on stale, so nothing of it reaches the view afterwards.
class RequestAbort
{
public:
    // Called by the owner before it starts a run; the ticket the run's outcomes carry.
    juce::uint32 begin();

    // Any thread. Ends the request in flight and every later one of this run.
    void cancel();

    // Any thread. Makes the run's outcomes stale but lets the request in flight end by itself.
    void retire() { ++runs; }

    bool isCancelled() const { return cancelled.load(); }

    // True while no cancel() came after the run with this ticket began.
    bool isCurrent (juce::uint32 ticket) const { return ticket == runs.load(); }

    // The request frame hangs the connection in flight here, so cancel() can shut it. False
    // when the run is cancelled already (the request must not start).
    bool attach (std::function<void()> shutConnection);
    void detach();

private:
    std::mutex lock;
    std::function<void()> shut; // guarded by `lock`
    std::atomic<bool> cancelled { false };
    std::atomic<juce::uint32> runs { 0 };
};
