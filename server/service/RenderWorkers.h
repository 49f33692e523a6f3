#pragma once

#include "JobEndings.h"
#include "JobStore.h"
#include "PhraseCache.h"
#include "ShapingPool.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

// The threads that render the store's pending jobs in creation order into
// `<data folder>/<uid>.wav` (or into the store, when it keeps the WAVs), and one that keeps house: it renews their leases, takes up
// jobs abandoned by a process that died, stops a render whose job was cancelled, cancels
// jobs nobody asks for any more and removes finished jobs past their time or beyond the
// storage limit.
class RenderWorkers
{
public:
    // Jobs added by another process, or abandoned ones, are noticed within this.
    static constexpr int defaultIdlePollMs = 1000;

    struct Limits
    {
        // A live job nobody polled for this long is cancelled.
        juce::int64 abandonMs = 120 * 1000;
        // Finished jobs are removed this long after they ended.
        juce::int64 keepMs = 24 * 3600 * 1000;
        // Finished jobs' WAVs and the sung phrases kept take at most this together; the
        // phrases an eighth of it, the WAVs the rest, the oldest going first.
        juce::int64 maxStorageBytes = (juce::int64) 2048 * 1024 * 1024;
        // The threads the notes of the renders are shaped on (at most one per core); 0: one per core.
        int shapingThreads = 0;
    };

    // Where the sung phrases are kept, in the data folder.
    static juce::File phraseFolderOf (const juce::File& dataDir) { return dataDir.getChildFile ("phrases"); }

    // `endings`, when given, is told each time a render ends.
    RenderWorkers (JobStore& store, const juce::File& dataDir, int count, Limits limits, int idlePollMs = defaultIdlePollMs, JobEndings* endings = nullptr);

    // Stops every thread; a render in hand is cancelled and its job put back to pending,
    // to be rendered on the next start.
    ~RenderWorkers();

    // A job was added: one idle worker takes it at once.
    void wake();

    // The WAV of a job.
    static juce::File wavFileOf (const juce::File& dataDir, const juce::String& uid);

    // Removes the temporary WAVs that renders of processes now gone left behind.
    static void removeLeftovers (const juce::File& dataDir);

private:
    // What one worker renders now; the keeper sets `cancelled` when its job is cancelled.
    struct Slot
    {
        std::mutex lock;
        juce::String uid; // guarded by `lock`
        std::atomic<bool> cancelled { false };

        // The worker's render, kept for the next one: a long song's first touch of fresh
        // memory cost more than mixing into it. Only this slot's worker uses it.
        juce::AudioBuffer<float> vocal;
    };

    // A render buffer larger than this (ten minutes) is let go after its job.
    static constexpr int keptVocalSamples = 10 * 60 * 44100;

    void work (Slot& slot);
    void keepHouse();
    void render (Slot& slot, const juce::String& uid, const juce::String& score);
    bool finishWhenReachable (const juce::String& uid, const juce::String& error, juce::int64 wavBytes, const juce::MemoryBlock& wav);
    void removeWavs (const juce::StringArray& uids);

    JobStore& store;
    const juce::File dataDir;
    const Limits limits;
    const int idlePollMs;
    JobEndings* const endings;
    PhraseCache phrases;
    ShapingPool shaping;
    std::atomic<bool> stopping { false };
    std::mutex lock;
    std::condition_variable wakeUp;
    int jobsAdded = 0; // guarded by `lock`
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (RenderWorkers)
};
