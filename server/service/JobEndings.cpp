/*
 * Counts job endings under a lock, so waitFor() wakes on any ending after its call, or on stop().
 */
#include "JobEndings.h"

void JobEndings::ended()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++count;
    }

    changed.notify_all();
}

bool JobEndings::waitFor (std::chrono::milliseconds most)
{
    std::unique_lock<std::mutex> hold (lock);
    // Only endings after this snapshot wake the waiter.
    const auto seen = count;
    changed.wait_for (hold, most, [&] { return stopped || count != seen; });
    return ! stopped;
}

void JobEndings::stop()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopped = true;
    }

    changed.notify_all();
}
