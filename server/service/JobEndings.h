#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Tells requests waiting for a job that some job of this process has ended, so a poll
// that asks to wait ("?wait=S") is answered as soon as its job is done. Jobs ended by
// other nodes are seen by the waiters' own short re-checks.
class JobEndings
{
public:
    // A job ended (completed, failed or cancelled).
    void ended();

    // Waits until a job ends, `most` passes or stop() is called; false once stopped.
    bool waitFor (std::chrono::milliseconds most);

    // Releases every waiter now and from now on: the service is going.
    void stop();

private:
    std::mutex lock;
    std::condition_variable changed;
    unsigned long long count = 0; // guarded by `lock`
    bool stopped = false; // guarded by `lock`
};
