#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// One job as the store keeps it.
struct StoredJob
{
    juce::String uid, status, createdAt, updatedAt, message;
};

// Where the service's jobs live: shared by every service process that opens the same store,
// a job is claimed by one at a time, under a lease its renderer renews, so a job whose
// process died is taken up again and none is rendered twice while its renderer lives.
// SQLite in the data folder by default; PostgreSQL for many service nodes on many machines.
class JobStore
{
public:
    static constexpr juce::int64 leaseMilliseconds = 15000;
    static constexpr const char* cancelledMessage = "cancelled";

    virtual ~JobStore() = default;

    // The store a --store value names: "sqlite:PATH", or a PostgreSQL connection URI
    // ("postgresql://user@host:port/dbname"); empty for SQLite in the data folder. Check
    // problem() before use.
    static std::unique_ptr<JobStore> open (const juce::String& url, const juce::File& dataDir);

    // Empty when the store is set up, otherwise why it is not.
    virtual juce::String problem() const = 0;

    // False while the store cannot be reached (a database server that went away); the
    // calls that failed then said "missing" or "failed", and requests should be answered 503.
    virtual bool isAvailable() = 0;

    enum class Added
    {
        added,
        full,
        failed
    };

    // Adds a pending job unless `maxQueued` jobs are already pending or ongoing.
    virtual Added add (const juce::String& uid, const juce::String& score, int maxQueued, StoredJob& job) = 0;

    virtual std::optional<StoredJob> find (const juce::String& uid) = 0;

    // find(), noting that somebody still wants the job (see cancelUnseen).
    virtual std::optional<StoredJob> poll (const juce::String& uid) = 0;

    // Claims the oldest pending job for this process; false when there is none.
    virtual bool claim (juce::String& uid, juce::String& score) = 0;

    // Ends a job this store claimed as completed or error, unless it was cancelled
    // meanwhile (false then); `wavBytes` is the size of its WAV.
    virtual bool finish (const juce::String& uid, const juce::String& status, const juce::String& message, juce::int64 wavBytes = 0) = 0;

    // Gives a claimed job back as pending, for a render that was stopped.
    virtual void release (const juce::String& uid) = 0;

    enum class Cancelled
    {
        cancelled,
        finished,
        unknown
    };

    // Ends a pending or rendering job as error with the message "cancelled", whichever
    // process renders it; a finished job stays as it is.
    virtual Cancelled cancel (const juce::String& uid) = 0;

    // False once a job this store claimed was cancelled (or taken by another).
    virtual bool isStillClaimed (const juce::String& uid) = 0;

    // Cancels the live jobs nobody created or polled for `unseenMs`; returns how many.
    // Times are the store's own clock (the database server's for PostgreSQL), never a
    // node's, whose clocks may disagree.
    virtual int cancelUnseen (juce::int64 unseenMs) = 0;

    // Removes the finished jobs that ended more than `agoMs` ago; their uids, for the
    // caller to remove their WAVs.
    virtual juce::StringArray removeFinished (juce::int64 agoMs) = 0;

    // Removes finished jobs, oldest first, until their WAVs and `neededBytes` more fit in
    // `limitBytes`; their uids.
    virtual juce::StringArray makeRoom (juce::int64 neededBytes, juce::int64 limitBytes) = 0;

    // Extends the leases of the jobs this process is rendering now. A job it claimed but
    // does not render (a claim whose answer was lost with the connection) runs out and is
    // taken up again.
    virtual void renewLeases (const juce::StringArray& rendering) = 0;

    // Calls `onJobs` (on a thread of the store's) whenever any process adds a job or gives
    // one back, so idle renderers start at once; nothing stops it but another call, with
    // nullptr. Stores that cannot tell never call it: their renderers poll.
    virtual void watchForJobs (std::function<void()> onJobs) { juce::ignoreUnused (onJobs); }

    // Puts back to pending the ongoing jobs whose process is gone or whose lease ran out;
    // returns how many.
    virtual int requeueAbandoned() = 0;

    // Runs between reading the abandoned jobs and putting them back, so a test can act as
    // another process in that moment.
    std::function<void()> afterAbandonedRead;

    struct Counts
    {
        juce::int64 pending = 0, rendering = 0;
    };

    // How many jobs wait and how many are being rendered; nothing when the store does not answer.
    virtual std::optional<Counts> counts() = 0;

    // Whether the store keeps the WAVs itself (no shared folder between nodes); otherwise
    // they are files in the data folder.
    virtual bool keepsWavs() const { return false; }

    // finish() as completed, with the WAV's bytes kept in the same step.
    virtual bool finishWithWav (const juce::String&, const juce::MemoryBlock&) { return false; }

    // The size of a kept WAV, or -1.
    virtual juce::int64 wavSize (const juce::String&) { return -1; }

    // Bytes of a kept WAV from `offset`; false when there are none to read.
    virtual bool readWav (const juce::String&, juce::int64 /*offset*/, size_t /*length*/, std::string& /*bytes*/) { return false; }

    // The time as the job documents show it: ISO-8601 UTC with milliseconds.
    static juce::String timestamp (juce::int64 millisecondsSinceEpoch);
};
