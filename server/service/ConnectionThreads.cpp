/*
 * Runs httplib's connection tasks on threads that are started on demand and end when idle.
 * enqueue() queues a task, serve() takes tasks until its thread ends, and shutdown() waits on
 * `ended` until `running` is zero.
 */
#include "ConnectionThreads.h"

#include <chrono>
#include <thread>

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue (std::function<void()> connection)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        waiting.push_back (std::move (connection));

        // Threads end on their own (see serve()); shutdown() waits for every one.
        if (idle < waiting.size() && running < maxThreads)
        {
            // Counted under the lock, so the next enqueue() and shutdown() see it at once.
            // Example: 3 waiting with 2 idle starts a thread; 2 waiting with 2 idle starts none.
            ++running;
            std::thread ([this] { serve(); }).detach();
        }
    }

    arrived.notify_one();
}

void ConnectionThreads::shutdown()
{
    std::unique_lock<std::mutex> hold (lock);
    stopping = true;
    arrived.notify_all();
    ended.wait (hold, [this] { return running == 0; });
}

size_t ConnectionThreads::threadCount() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return running;
}

void ConnectionThreads::serve()
{
    for (;;)
    {
        std::function<void()> connection;

        {
            std::unique_lock<std::mutex> hold (lock);
            ++idle;
            // Counted as idle while waiting, so enqueue() knows a task will be taken. `woken` is
            // false only when 5 s pass with nothing to take.
            const auto woken = arrived.wait_for (hold, std::chrono::seconds (idleSeconds), [this] { return stopping || ! waiting.empty(); });
            --idle;

            // The connections already taken are still answered when stopping; an idle
            // thread beyond the few kept ends.
            if (waiting.empty() && (stopping || (! woken && running > keptThreads)))
            {
                --running;
                ended.notify_all();
                return;
            }

            // Timed out but within keptThreads, so the thread stays and waits again.
            if (waiting.empty())
                continue;

            connection = std::move (waiting.front());
            waiting.pop_front();
        }

        connection();
    }
}
