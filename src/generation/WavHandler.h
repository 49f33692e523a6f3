#pragma once

#include "audio/WavPlayer.h"
#include "model/Settings.h"
#include "service/CreateVocalApi.h"
#include "service/DeleteVocalApi.h"
#include "service/GetVocalApi.h"
#include "service/WavDownload.h"

#include <atomic>
#include <chrono>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// Turns one Generate into a WAV in the player: posts the job, polls it once a second,
// downloads the result into the result folder, loads it, and keeps the shared progress
// value up to date. Once a WAV is loaded it shows "Drag to Export" and can be dragged out.
// Every request runs off the message thread and ends at once on Cancel.
class WavHandler : public juce::Component
    , public juce::Timer
    , public juce::ChangeBroadcaster
    , public CreateVocalApi
{
public:
    static constexpr double progressAfterStart = 0.3;
    static constexpr double progressAfterCreate = 0.6;
    static constexpr double progressAtDownload = 0.9;

    WavHandler (Settings& settings, WavPlayer& player, std::atomic<double>& progressValue);
    ~WavHandler() override;

    std::function<void (const juce::String&)> onError;
    std::function<void (const juce::String&)> onJobCreated;

    // Starts a generation with this request; a generation still running is cancelled
    // first. While the worker is still busy with a cancelled request, this one waits and
    // goes out as soon as the worker is free.
    void generate (const createVocalRequest& newRequest);

    // Stops polling and any download, tells the service the job is no longer wanted, and
    // drops every answer still on its way. The WAV loaded before stays loaded.
    void cancel();

    // Takes up a generation the program was closed in the middle of: the service's job
    // `job`, rendered from the request whose digest is `digest`, is waited for and loaded
    // as generate's own.
    void resume (const juce::String& job, const juce::String& digest);

    // The digest of the score as it now stands (setCurrentScore()).
    const juce::String& currentDigest() const { return currentScore; }

    // Loads a WAV into the player. On success it becomes the WAV shown and dragged out;
    // `renderedFrom` is the digest of the score it was rendered from, when known.
    // With `wav`, the file's bytes already in memory, it is played from them.
    void loadWavFile (const juce::String& path, const juce::String& renderedFrom = {}, std::shared_ptr<const juce::MemoryBlock> wav = {});

    // Loads a newer render of the song in place of the one playing, going on from the
    // same place (WavPlayer::swapReader); false, with nothing changed, when it cannot be
    // read. It is played from `wav`, whose copy is `file`; the song keeps the file as its
    // WAV.
    bool swapInWav (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& renderedFrom);

    // The digest of the score the loaded WAV was rendered from.
    const juce::String& loadedDigest() const { return loadedScore; }

    // Another song without a WAV of its own: nothing loaded, to play or to drag out.
    void forgetWav();

    // The loaded WAV as a file that stays, for whatever leaves the program (a drag, a song
    // file, an export): a live render in the cache is first written to the result folder
    // under the song's name, as generate writes, and is that file from then on. Empty, and
    // said through onError, when it cannot be written.
    juce::File keep();

    // Where live renders are kept: files that are pruned and never handed over.
    juce::File cacheFolder;

    // The digest of a request, as setCurrentScore() takes it.
    static juce::String digestOf (const createVocalRequest& request);

    // The same, of the request's text as vocalRequestToJsonText() gives it.
    static juce::String digestOfText (const juce::String& requestText);

    // Shows "Drag to Export" and full progress when a WAV is loaded, nothing otherwise.
    void showLoadedWav();

    // The score as it now stands (a digest of the request it would send): once it differs
    // from the one the loaded WAV was rendered from, the WAV is out of date.
    void setCurrentScore (const juce::String& digest);

    bool isOutOfDate() const { return wavReady && loadedScore != currentScore; }

    // The loaded WAV went out of date, or back.
    std::function<void()> onOutOfDateChanged;

    // Download progress: bytes so far of the total (0 when unknown). Any thread.
    void progress (juce::int64 downloaded, juce::int64 total);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The drag mark's words laid out in the box: whole, on two lines when they must be.
    juce::GlyphArrangement markGlyphs() const;
    void resized() override {}

    void onCreateVocalSuccess (const vocalResult& job) override;
    void onCreateVocalError (const juce::String& message) override;
    void onCreateVocalAbandoned (const vocalResult& job) override;

    // A poll once a second while a job renders.
    void timerCallback() override;

    // The external drag of the WAV; replaceable so tests can see it.
    std::function<bool (const juce::StringArray& files, juce::Component* source)> startExternalDrag;

    // A WAV is loaded in the player, at `wavPath`.
    bool wavReady = false;
    juce::String uid;
    juce::String wavPath;

    // True from Generate until the WAV is loaded, an error is reported or Cancel.
    bool isGenerating() const { return generating; }

    GetVocalApi pollApi;
    WavDownload download;

private:
    // Tells onOutOfDateChanged when the mark is no longer the one last shown.
    void tellIfMarkChanged();
    void startCreateWorker (const createVocalRequest& newRequest);
    void polled (const std::optional<vocalResult>& job);
    void startDownload (const vocalResult& job);
    void downloadFinished (const RequestFrame::Download& outcome);
    void fail (const juce::String& line, const juce::String& message);
    std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);
    void loaded (const juce::File& file, const juce::String& renderedFrom);

    // No generation to take up at the next start.
    void forgetRun();

    // Why no WAV could be put in the result folder, and what to do (without a full stop).
    juce::String resultFolderRefused() const;

    // Runs `action` once `worker` has ended, unless the run changed meanwhile.
    void whenFree (juce::Thread& worker, std::function<void()> action);

    Settings& settings;
    WavPlayer& player;
    std::atomic<double>& progressValue;
    juce::WavAudioFormat wavFormat;
    DeleteVocalApi deleteApi;
    std::chrono::steady_clock::time_point downloadStartTime;
    juce::File downloadTarget;

    bool generating = false;

    // The job has completed: no more polls for it.
    bool jobEnded = false;

    // When the poll in flight was asked; a poll answered after this long was held by
    // the service for its whole wait.
    juce::uint32 pollStartedMs = 0;
    static constexpr juce::uint32 heldPollMs = 900;

    // Digests: what the generation under way, the loaded WAV and the score now are.
    juce::String requestedScore, loadedScore, currentScore;
    bool markShown = false;

    // Counts Generates and Cancels, so work queued for an earlier one is dropped.
    int runNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavHandler)
};
