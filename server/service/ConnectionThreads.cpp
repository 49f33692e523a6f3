#include "ConnectionThreads.h"

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue (std::function<void()> connection)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        waiting.push_back (std::move (connection));

        if (idle < waiting.size() && threads.size() < maxThreads)
            threads.emplace_back ([this] { serve(); });
    }

    arrived.notify_one();
}

void ConnectionThreads::shutdown()
{
    std::vector<std::thread> ending;

    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
        ending.swap (threads);
    }

    arrived.notify_all();

    for (auto& thread : ending)
        thread.join();
}

void ConnectionThreads::serve()
{
    for (;;)
    {
        std::function<void()> connection;

        {
            std::unique_lock<std::mutex> hold (lock);
            ++idle;
            arrived.wait (hold, [this] { return stopping || ! waiting.empty(); });
            --idle;

            // The connections already taken are still answered when stopping.
            if (waiting.empty())
                return;

            connection = std::move (waiting.front());
            waiting.pop_front();
        }

        connection();
    }
}
