#include "RenderWorkers.h"

#include "LiveProcess.h"
#include "score/Diagnostics.h"
#include "score/ScoreConstants.h"
#include "score/VocalRequestReader.h"
#include "VocalRenderer.h"
#include "WavFile.h"

namespace
{
// How often the keeper looks for cancelled renders, renews leases and sweeps.
constexpr int cancelCheckMs = 200;
constexpr int leaseRenewalMs = 3000;
constexpr int sweepMs = 1000;

juce::int64 now() { return juce::Time::currentTimeMillis(); }

// "<uid>_temp<pid>-<random>.wav": the process that writes it is in the name.
juce::File temporaryWavOf (const juce::File& target)
{
    return target.getSiblingFile (target.getFileNameWithoutExtension() + "_temp" + juce::String (LiveProcess::ownId()) + "-"
                                  + juce::String::toHexString ((juce::int64) juce::Random::getSystemRandom().nextInt64()) + ".wav");
}
} // namespace

RenderWorkers::RenderWorkers (JobStore& storeToUse, const juce::File& folder, int count, Limits limitsToKeep, int idlePoll, JobEndings* jobEndings)
    : store (storeToUse)
    , dataDir (folder)
    , limits (limitsToKeep)
    , idlePollMs (idlePoll)
    , endings (jobEndings)
    , phrases (phraseFolderOf (folder), limitsToKeep.maxStorageBytes / 8)
    , shaping (juce::jlimit (1, juce::jmax (1, juce::SystemStats::getNumCpus()), limitsToKeep.shapingThreads > 0 ? limitsToKeep.shapingThreads : juce::SystemStats::getNumCpus()))
{
    store.requeueAbandoned();
    store.watchForJobs ([this] { wake(); });

    for (int i = 0; i < juce::jmax (1, count); ++i)
        slots.push_back (std::make_unique<Slot>());

    for (auto& slot : slots)
        threads.emplace_back ([this, s = slot.get()] { work (*s); });

    threads.emplace_back ([this] { keepHouse(); });
}

RenderWorkers::~RenderWorkers()
{
    store.watchForJobs (nullptr);

    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }

    for (auto& slot : slots)
        slot->cancelled = true;

    wakeUp.notify_all();

    for (auto& thread : threads)
        thread.join();
}

juce::File RenderWorkers::wavFileOf (const juce::File& folder, const juce::String& uid) { return folder.getChildFile (uid + ".wav"); }

void RenderWorkers::removeLeftovers (const juce::File& folder)
{
    // Other live processes may share the folder and be writing theirs right now.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*_temp*.wav"))
    {
        const auto owner = file.getFileNameWithoutExtension().fromLastOccurrenceOf ("_temp", false, false).upToFirstOccurrenceOf ("-", false, false);
        const auto pid = owner.containsOnly ("0123456789") ? owner.getLargeIntValue() : 0;

        if (pid == LiveProcess::ownId() || LiveProcess::isGone (pid))
            file.deleteFile();
    }
}

void RenderWorkers::wake()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        ++jobsAdded;
    }

    // All, as the keeper waits on the same condition.
    wakeUp.notify_all();
}

void RenderWorkers::work (Slot& slot)
{
    while (! stopping)
    {
        juce::String uid, score;

        if (store.claim (uid, score))
        {
            render (slot, uid, score);
            continue;
        }

        // A wake-up must end the wait: a job added now would otherwise wait for the poll.
        std::unique_lock<std::mutex> hold (lock);
        wakeUp.wait_for (hold, std::chrono::milliseconds (idlePollMs), [this] { return stopping.load() || jobsAdded > 0; });

        if (jobsAdded > 0)
            --jobsAdded;
    }
}

void RenderWorkers::keepHouse()
{
    juce::int64 lastRenewal = 0, lastSweep = 0;

    while (! stopping)
    {
        juce::StringArray rendering;

        for (auto& slot : slots)
        {
            juce::String uid;

            {
                const std::lock_guard<std::mutex> hold (slot->lock);
                uid = slot->uid;
            }

            if (uid.isEmpty())
                continue;

            rendering.add (uid);

            if (! store.isStillClaimed (uid))
            {
                // Only if the worker is still on that job: one that just finished it is no
                // longer claimed either, and its next render must not be stopped.
                const std::lock_guard<std::mutex> hold (slot->lock);

                if (slot->uid == uid)
                    slot->cancelled = true;
            }
        }

        if (now() - lastRenewal >= leaseRenewalMs)
        {
            lastRenewal = now();
            store.renewLeases (rendering);

            if (store.requeueAbandoned() > 0)
                wake();
        }

        if (now() - lastSweep >= sweepMs)
        {
            lastSweep = now();

            if (const auto abandoned = store.cancelUnseen (limits.abandonMs); abandoned > 0)
                Diagnostics::write ("cancelled " + juce::String (abandoned) + " jobs nobody asked for");

            removeWavs (store.removeFinished (limits.keepMs));
        }

        std::unique_lock<std::mutex> hold (lock);
        wakeUp.wait_for (hold, std::chrono::milliseconds (cancelCheckMs), [this] { return stopping.load(); });
    }
}

void RenderWorkers::removeWavs (const juce::StringArray& uids)
{
    // A WAV being sent stays readable to its download: the open file outlives its name.
    for (const auto& uid : uids)
        wavFileOf (dataDir, uid).deleteFile();
}

bool RenderWorkers::finishWhenReachable (const juce::String& uid, const juce::String& error, juce::int64 wavBytes, const juce::MemoryBlock& wav)
{
    // A finished render is not thrown away while the store is out of reach: it is kept
    // until the store answers again (or the service stops), then its lease decides.
    for (int waitMs = 100;; waitMs = juce::jmin (waitMs * 2, 2000))
    {
        const auto finished = error.isEmpty() && store.keepsWavs() ? store.finishWithWav (uid, wav)
                                                                   : store.finish (uid, error.isEmpty() ? kStatusCompleted : kStatusError, error, wavBytes);

        if (finished || store.isAvailable() || stopping)
            return finished;

        std::unique_lock<std::mutex> hold (lock);
        wakeUp.wait_for (hold, std::chrono::milliseconds (waitMs), [this] { return stopping.load(); });
    }
}

void RenderWorkers::render (Slot& slot, const juce::String& uid, const juce::String& score)
{
    {
        const std::lock_guard<std::mutex> hold (slot.lock);
        slot.uid = uid;
        slot.cancelled = stopping.load();
    }

    const auto done = [&slot] {
        const std::lock_guard<std::mutex> hold (slot.lock);
        slot.uid.clear();
    };

    createVocalRequest request;
    juce::String error;

    if (! VocalRequestReader::read (score, request, error))
    {
        store.finish (uid, kStatusError, error);
        return done();
    }

    auto& vocal = slot.vocal;
    RenderOptions options;
    options.cache = &phrases;
    options.pool = &shaping;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    error = VocalRenderer::render (request, vocal, &slot.cancelled, options);
    const auto sung = juce::Time::getMillisecondCounterHiRes();
    juce::int64 wavBytes = 0;
    juce::MemoryBlock wav;

    if (error.isEmpty())
    {
        wavBytes = WavFile::bytesOf (vocal);
        removeWavs (store.makeRoom (wavBytes, limits.maxStorageBytes - limits.maxStorageBytes / 8));

        if (store.keepsWavs())
        {
            wav = WavFile::encode (vocal, VocalRenderer::outputSampleRate);
            error = wav.isEmpty() ? juce::String ("the WAV could not be encoded") : juce::String();
        }
        else
        {
            const auto target = wavFileOf (dataDir, uid);
            error = WavFile::write (vocal, VocalRenderer::outputSampleRate, target, temporaryWavOf (target));
        }
    }

    if (error == VocalRenderer::cancelledMessage)
    {
        // Stopped with the service: rendered again on the next start. Cancelled by a
        // client: the job says so already. Still ours: given back to be rendered.
        if (stopping || store.isStillClaimed (uid))
            store.release (uid);
    }
    else if (! finishWhenReachable (uid, error, wavBytes, wav))
    {
        // Cancelled after its render (or taken by another node): nobody will ask for this WAV.
        wavFileOf (dataDir, uid).deleteFile();
    }
    else if (error.isEmpty())
    {
        Diagnostics::write ("rendered " + uid + " in " + juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)) + " ms, sung in " + juce::String (juce::roundToInt (sung - started)) + " ms");
    }

    if (error.isNotEmpty() && error != VocalRenderer::cancelledMessage)
        Diagnostics::write ("job " + uid + " failed: " + error);

    // Polls waiting for this job answer now.
    if (endings != nullptr)
        endings->ended();

    if (vocal.getNumSamples() > keptVocalSamples)
        vocal = {};

    done();
}
