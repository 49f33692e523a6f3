#include "ShapingPool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

ShapingPool& ShapingPool::shared()
{
    static ShapingPool instance (juce::jmax (1, juce::SystemStats::getNumCpus()));
    return instance;
}

ShapingPool::ShapingPool (int threads)
    : pool (juce::jmax (1, threads))
{
}

void ShapingPool::forEach (size_t count, const std::function<void (size_t)>& task)
{
    if (count == 0)
        return;

    // One job per thread that can help; each takes the next index until none is left.
    struct Batch
    {
        std::atomic<size_t> next { 0 };
        std::mutex lock;
        std::condition_variable done;
        size_t running = 0;
    } batch;

    const auto jobs = std::min (count, (size_t) size());
    batch.running = jobs;

    for (size_t j = 0; j < jobs; ++j)
        pool.addJob ([&batch, &task, count] {
            for (auto i = batch.next++; i < count; i = batch.next++)
                task (i);

            const std::lock_guard<std::mutex> hold (batch.lock);

            if (--batch.running == 0)
                batch.done.notify_all();
        });

    std::unique_lock<std::mutex> hold (batch.lock);
    batch.done.wait (hold, [&batch] { return batch.running == 0; });
}
