#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The threads the service answers connections on: one is started whenever a connection
// arrives and every thread is busy, up to a bound, and a thread idle for a few seconds ends
// while more than a few are left. httplib's own pool has a fixed number of threads, each
// held by a connection until it closes, so a few idle or slowly sent connections kept every
// later request waiting; without the shrinking, a burst of connections left its threads
// behind for the rest of the run.
class ConnectionThreads : public httplib::TaskQueue
{
public:
    static constexpr size_t maxThreads = 1024;
    static constexpr size_t keptThreads = 8;
    static constexpr int idleSeconds = 5;

    ConnectionThreads() = default;
    ~ConnectionThreads() override;

    void enqueue (std::function<void()> connection) override;
    void shutdown() override;

    // Threads running now, busy or idle.
    size_t threadCount() const;

private:
    void serve();

    mutable std::mutex lock;
    std::condition_variable arrived, ended;
    std::deque<std::function<void()>> waiting; // guarded by `lock`
    size_t running = 0; // guarded by `lock`
    size_t idle = 0; // guarded by `lock`
    bool stopping = false; // guarded by `lock`
};
