#pragma once

#include "model/Settings.h"
#include "service/CreateVocalApi.h"
#include "service/DeleteVocalApi.h"
#include "service/GetVocalApi.h"
#include "service/WavDownload.h"

#include <juce_events/juce_events.h>

// Renders the song again in the background once edits have stopped for a moment, so the
// player always holds the song as it stands. Only the newest score is rendered: a newer
// one cancels a render still under way and the service forgets its job. The WAVs go into
// a cache folder of their own, never into the result folder.
class LiveRender : private juce::Timer
    , private CreateVocalApi
{
public:
    // How long the song must stay unchanged before it is rendered.
    static constexpr int quietMs = 200;

    // Renders kept in the cache folder, besides the one the player holds.
    static constexpr int keptRenders = 8;

    LiveRender (Settings& settings, const juce::File& cacheFolder);
    ~LiveRender() override;

    // The song as it stands: rendered once it stays so for quietMs, unless it is already
    // being rendered. `wanted` false (switched off, nothing to sing, the player already
    // holds it, generate under way) cancels what is waiting or running instead.
    void follow (const createVocalRequest& score, const juce::String& digest, bool wanted);

    // Drops what is waiting and cancels a render under way.
    void cancel();

    // Waiting for the quiet moment or rendering.
    bool isWorking() const { return pendingDigest.isNotEmpty() || runningDigest.isNotEmpty(); }

    // The new WAV, its file in the cache folder, and the digest of the score it was
    // rendered from.
    std::function<void (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& digest)> onRendered;

    // A render failed; the reason as the service or the request gave it.
    std::function<void (const juce::String& message)> onFailed;

    // isWorking() changed.
    std::function<void()> onWorkingChanged;

    // The files the cache may not remove (the player's, the song's).
    std::function<juce::StringArray()> keepFiles;

    const juce::File& folder() const { return cacheFolder; }

private:
    void timerCallback() override;
    void onCreateVocalSuccess (const vocalResult& job) override;
    void onCreateVocalError (const juce::String& message) override;
    void onCreateVocalAbandoned (const vocalResult& job) override;
    void pollNow();
    void polled (const std::optional<vocalResult>& job);
    void fetched (const RequestFrame::Download& outcome, std::shared_ptr<const juce::MemoryBlock> wav);
    void stopRun();
    void ended (const juce::String& failure);
    // By value: callers pass the members themselves.
    void setWorking (juce::String pending, juce::String running);
    void prune();

    Settings& settings;
    juce::File cacheFolder, target;
    GetVocalApi pollApi;
    WavDownload download;
    DeleteVocalApi deleteApi;

    createVocalRequest pendingRequest;
    juce::String pendingDigest, runningDigest, uid;
    juce::uint32 pollStartedMs = 0;

    // Counts runs, so work queued for an earlier one is dropped.
    int runNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveRender)
};
