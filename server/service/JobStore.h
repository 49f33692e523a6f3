#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <optional>

struct sqlite3;

// One job as the store keeps it.
struct StoredJob
{
    juce::String uid, status, createdAt, updatedAt, message;
};

// The jobs of a data folder in SQLite (WAL mode), shared safely by every process that
// opens the same folder: a job is claimed by one process at a time, under a lease that
// its renderer renews, so a job whose process died is taken up again and none is
// rendered twice.
class JobStore
{
public:
    static constexpr juce::int64 leaseMilliseconds = 15000;

    explicit JobStore (const juce::File& databaseFile);
    ~JobStore();

    // Empty when the database is open, otherwise why it is not.
    juce::String problem() const { return failure; }

    enum class Added
    {
        added,
        full,
        failed
    };

    // Adds a pending job unless `maxQueued` jobs are already pending or ongoing.
    Added add (const juce::String& uid, const juce::String& score, int maxQueued, StoredJob& job);

    std::optional<StoredJob> find (const juce::String& uid);

    // find(), noting that somebody still wants the job (see cancelUnseen).
    std::optional<StoredJob> poll (const juce::String& uid);

    // Claims the oldest pending job for this process; false when there is none.
    bool claim (juce::String& uid, juce::String& score);

    // Ends a job this store claimed as completed or error, unless it was cancelled
    // meanwhile (false then); `wavBytes` is the size of its WAV.
    bool finish (const juce::String& uid, const juce::String& status, const juce::String& message, juce::int64 wavBytes = 0);

    // Gives a claimed job back as pending, for a render that was stopped.
    void release (const juce::String& uid);

    enum class Cancelled
    {
        cancelled,
        finished,
        unknown
    };

    // Ends a pending or rendering job as error with the message "cancelled", whichever
    // process renders it; a finished job stays as it is.
    Cancelled cancel (const juce::String& uid);

    // False once a job this store claimed was cancelled (or taken by another).
    bool isStillClaimed (const juce::String& uid);

    // Cancels the live jobs nobody created or polled since `seenBefore` (milliseconds
    // since the epoch); returns how many.
    int cancelUnseen (juce::int64 seenBefore);

    // Removes the finished jobs that ended before `finishedBefore`; their uids, for the
    // caller to remove their WAVs.
    juce::StringArray removeFinished (juce::int64 finishedBefore);

    // Removes finished jobs, oldest first, until their WAVs and `neededBytes` more fit in
    // `limitBytes`; their uids.
    juce::StringArray makeRoom (juce::int64 neededBytes, juce::int64 limitBytes);

    // Runs between reading the abandoned jobs and putting them back, so a test can act as
    // another process in that moment.
    std::function<void()> afterAbandonedRead;

    // Extends the leases of the jobs this process is rendering.
    void renewLeases();

    // Puts back to pending the ongoing jobs whose process is gone or whose lease ran out;
    // returns how many.
    int requeueAbandoned();

    // The time as the job documents show it: ISO-8601 UTC with milliseconds.
    static juce::String timestamp (juce::int64 millisecondsSinceEpoch);

    static constexpr const char* cancelledMessage = "cancelled";

private:
    bool execute (const char* sql);
    bool addColumnIfMissing (const char* column, const char* definition);
    juce::StringArray removeJobs (const char* selectSql, juce::int64 bound);

    const juce::int64 token;
    sqlite3* db = nullptr;
    juce::String failure;
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (JobStore)
};
