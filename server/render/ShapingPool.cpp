#include "ShapingPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Singing is background work beside a player and a window, often in the same process (the
// embedded service): its threads give way to them when the cores are busy, so playback
// never starves while a render runs. Linux sets niceness per thread.
constexpr int backgroundNiceness = 5;

void giveWayOnce()
{
    thread_local const auto done = [] {
        const auto tid = (id_t) gettid();
        const auto now = getpriority (PRIO_PROCESS, tid);
        return setpriority (PRIO_PROCESS, tid, std::max (now, backgroundNiceness)) == 0;
    }();
    juce::ignoreUnused (done);
}
} // namespace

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
            giveWayOnce();

            for (auto i = batch.next++; i < count; i = batch.next++)
                task (i);

            const std::lock_guard<std::mutex> hold (batch.lock);

            if (--batch.running == 0)
                batch.done.notify_all();
        });

    std::unique_lock<std::mutex> hold (batch.lock);
    batch.done.wait (hold, [&batch] { return batch.running == 0; });
}
