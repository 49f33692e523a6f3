#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads the service answers connections on: one is started whenever a connection
// arrives and every thread is busy, up to a bound. httplib's own pool has a fixed number
// of threads, each held by a connection until it closes, so a few idle or slowly sent
// connections kept every later request waiting.
class ConnectionThreads : public httplib::TaskQueue
{
public:
    static constexpr size_t maxThreads = 1024;

    ConnectionThreads() = default;
    ~ConnectionThreads() override;

    void enqueue (std::function<void()> connection) override;
    void shutdown() override;

private:
    void serve();

    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> waiting; // guarded by `lock`
    std::vector<std::thread> threads; // guarded by `lock`
    size_t idle = 0; // guarded by `lock`
    bool stopping = false; // guarded by `lock`
};
