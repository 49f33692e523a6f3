#include "ShapingPool.h"
#include "support/ScoreBuilder.h"
#include "support/Utf8.h"
#include "VocalRenderer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

TEST (ShapingPool, RendersAtOnceShareOneThreadPerCore)
{
    ShapingPool pool (2);
    std::mutex lock;
    std::set<std::thread::id> workers;
    std::vector<int> done (200, 0);

    // Two callers at once, as two render workers would.
    const auto caller = [&] (size_t from) {
        pool.forEach (100, [&] (size_t i) {
            {
                const std::lock_guard<std::mutex> hold (lock);
                workers.insert (std::this_thread::get_id());
            }
            done[from + i] += 1;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        });
    };

    std::thread a (caller, 0), b (caller, 100);
    const std::set<std::thread::id> callers { a.get_id(), b.get_id() };
    a.join();
    b.join();

    EXPECT_EQ (std::count (done.begin(), done.end(), 1), 200);
    EXPECT_LE (workers.size(), 2u);

    for (const auto& id : workers)
        EXPECT_EQ (callers.count (id), 0u);
}

// Singing gives way to the player and the window when the cores are busy: every thread
// that sings runs at a lower priority than the program's own.
TEST (ShapingPool, SingingRunsBelowTheProgramsPriority)
{
    ShapingPool pool (2);
    std::mutex lock;
    std::set<int> niceness;

    pool.forEach (50, [&] (size_t) {
        const std::lock_guard<std::mutex> hold (lock);
        niceness.insert (getpriority (PRIO_PROCESS, (id_t) gettid()));
    });

    ASSERT_FALSE (niceness.empty());
    EXPECT_GT (*niceness.begin(), getpriority (PRIO_PROCESS, (id_t) gettid()));
}

namespace
{
int threadsOfThisProcess() { return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories, "*"); }
} // namespace

// Two renders at once start no threads of their own: the shared pool does their shaping.
TEST (ShapingPool, ConcurrentRendersStartNoThreadsOfTheirOwn)
{
    ScoreBuilder score;

    for (int i = 0; i < 40; ++i)
        score.note (i * 240, i * 240 + 200, utf8 ("啊"), 60 + i % 5);

    // Made before counting, like the renderer's first use would.
    ShapingPool::shared();
    juce::AudioBuffer<float> warm;
    VocalRenderer::render (ScoreBuilder().note (0, 240, utf8 ("啊"), 60).request, warm);

    const auto before = threadsOfThisProcess();
    std::atomic<bool> rendering { true };
    std::atomic<int> most { 0 };
    std::thread watcher ([&] {
        while (rendering)
        {
            most = std::max (most.load(), threadsOfThisProcess());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto render = [&] {
        juce::AudioBuffer<float> vocal;
        EXPECT_TRUE (VocalRenderer::render (score.request, vocal).isEmpty());
    };

    std::thread first (render), second (render);
    first.join();
    second.join();
    rendering = false;
    watcher.join();

    // The two callers and the watcher, nothing more.
    EXPECT_LE (most.load(), before + 3);
}
