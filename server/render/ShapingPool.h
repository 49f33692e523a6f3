#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The threads every render of the process shapes its notes on: one per core, shared, so
// that several renders at once share the cores instead of each starting a thread per core.
class ShapingPool
{
public:
    // The pool of this process, made on first use.
    static ShapingPool& shared();

    explicit ShapingPool (int threads);

    // Runs task(0) to task(count - 1) on the pool's threads and returns when all are done.
    // Tasks of renders running at once take turns in the order they came.
    void forEach (size_t count, const std::function<void (size_t)>& task);

    int size() const { return pool.getNumThreads(); }

private:
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE (ShapingPool)
};
