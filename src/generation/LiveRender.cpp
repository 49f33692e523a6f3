#include "LiveRender.h"

#include "score/Diagnostics.h"

LiveRender::LiveRender (Settings& s, const juce::File& folder)
    : CreateVocalApi (s)
    , settings (s)
    , cacheFolder (folder)
    , pollApi (s)
    , deleteApi (s)
{
    pollApi.onPolled = [this] (const std::optional<vocalResult>& job) { polled (job); };
    download.onFetched = [this] (const RequestFrame::Download& outcome, std::shared_ptr<const juce::MemoryBlock> wav) { fetched (outcome, std::move (wav)); };
}

LiveRender::~LiveRender()
{
    stopTimer();
    pollApi.cancelPoll();
    download.cancelDownload();
    cancelRequest();
    stopThread (-1);
}

void LiveRender::follow (const createVocalRequest& score, const juce::String& digest, bool wanted)
{
    if (! wanted)
        return cancel();

    // Back to what is being rendered: that render goes on, nothing waits.
    if (digest == runningDigest)
    {
        stopTimer();
        return setWorking ({}, runningDigest);
    }

    if (digest == pendingDigest)
        return;

    // Each change restarts the wait, so a burst of edits is rendered once, at its end.
    pendingRequest = score;
    setWorking (digest, runningDigest);
    startTimer (quietMs);
}

void LiveRender::cancel()
{
    stopTimer();
    stopRun();
    setWorking ({}, {});
}

void LiveRender::stopRun()
{
    ++runNumber;
    retireRequest();
    pollApi.cancelPoll();
    download.cancelDownload();

    if (uid.isNotEmpty())
        deleteApi.remove (uid);

    uid.clear();
}

void LiveRender::timerCallback()
{
    stopRun();

    // The worker reads its request while it runs: a cancelled one must end first.
    if (isThreadRunning() || pollApi.isThreadRunning() || download.isThreadRunning())
        return startTimer (10);

    stopTimer();
    request = pendingRequest;
    Diagnostics::write ("[LiveRender] render " + pendingDigest);
    setWorking ({}, pendingDigest);
    startRequest();
}

void LiveRender::onCreateVocalSuccess (const vocalResult& job)
{
    uid = job.uid;

    if (uid.isEmpty())
        return ended ("create vocal api result uid is empty");

    pollNow();
}

void LiveRender::onCreateVocalError (const juce::String& message) { ended (message); }

void LiveRender::onCreateVocalAbandoned (const vocalResult& job)
{
    if (job.uid.isNotEmpty())
        deleteApi.remove (job.uid);
}

void LiveRender::pollNow()
{
    pollStartedMs = juce::Time::getMillisecondCounter();
    pollApi.startPoll (uid);
}

void LiveRender::polled (const std::optional<vocalResult>& job)
{
    if (runningDigest.isEmpty())
        return;

    if (! job)
        return ended ("get vocal failed, uid: " + uid);

    if (job->status == kStatusError)
        return ended ("get vocal receive error, uid: " + uid);

    if (job->status == kStatusCompleted)
    {
        // Named after the job, which is never run again: a name is never given to another
        // render, so a file outside the cache that names it never hears another song.
        if (! cacheFolder.createDirectory() || ! (target = cacheFolder.getNonexistentChildFile (juce::File::createLegalFileName ("live-" + uid), ".wav", false)).create())
            return ended ("cannot write " + cacheFolder.getFullPathName());

        return download.startFetch (job->path, target);
    }

    // The service holds a poll until the job ends or a second passes; one that answers at
    // once is asked again a second after the last ask, never sooner.
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - pollStartedMs);
    juce::Timer::callAfterDelay (juce::jmax (1, 1000 - elapsed), [this, safe = juce::WeakReference<CreateVocalApi> (this), run = runNumber] {
        if (safe != nullptr && run == runNumber && runningDigest.isNotEmpty() && ! pollApi.isThreadRunning())
            pollNow();
    });
}

void LiveRender::fetched (const RequestFrame::Download& outcome, std::shared_ptr<const juce::MemoryBlock> wav)
{
    if (runningDigest.isEmpty())
        return;

    if (! outcome.succeeded)
        return ended ("download failed");

    if (wav == nullptr)
        return ended ("cannot write " + target.getFullPathName());

    const auto digest = runningDigest;
    uid.clear();
    setWorking (pendingDigest, {});

    if (onRendered)
        onRendered (std::move (wav), target, digest);

    prune();
}

void LiveRender::ended (const juce::String& failure)
{
    Diagnostics::write ("[LiveRender] " + failure);
    uid.clear();
    setWorking (pendingDigest, {});

    if (onFailed)
        onFailed (failure);
}

void LiveRender::setWorking (juce::String pending, juce::String running)
{
    const auto was = isWorking();
    pendingDigest = std::move (pending);
    runningDigest = std::move (running);

    if (was != isWorking() && onWorkingChanged)
        onWorkingChanged();
}

void LiveRender::prune()
{
    auto renders = cacheFolder.findChildFiles (juce::File::findFiles, false, "live*.wav");
    std::sort (renders.begin(), renders.end(), [] (const juce::File& a, const juce::File& b) { return a.getLastModificationTime() > b.getLastModificationTime(); });
    const auto kept = keepFiles ? keepFiles() : juce::StringArray();

    juce::Array<juce::File> old;

    for (int i = keptRenders; i < renders.size(); ++i)
        if (! kept.contains (renders.getReference (i).getFullPathName()))
            old.add (renders.getReference (i));

    // Removing an 11 MB file took 10 ms here: too long for the message thread.
    if (! old.isEmpty())
        juce::Thread::launch ([old] {
            for (const auto& file : old)
                file.deleteFile();
        });
}
