/*
 * Keeps the render jobs in one SQLite file that several processes can share. Each method runs
 * under the object's own mutex on one connection, and the read-then-write steps (add, claim,
 * requeue, remove) run in a BEGIN IMMEDIATE transaction so no other process can slip between the
 * read and the write. A job goes from pending to ongoing when claimed, stamped with this store's
 * token, its pid and a lease, and it ends as completed or error. Only the owning store can finish
 * or release a job, while any store can cancel it or requeue it once abandoned.
 */
#include "SqliteJobStore.h"

#include "JobUid.h"
#include "LiveProcess.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace
{
// A prepared statement that finalises itself.
class Statement
{
public:
    // A failed prepare leaves `statement` null. step then reports SQLITE_ERROR, so callers see the
    // failure where they check the step.
    Statement (sqlite3* db, const char* sql) { sqlite3_prepare_v2 (db, sql, -1, &statement, nullptr); }
    ~Statement() { sqlite3_finalize (statement); }

    bool ok() const { return statement != nullptr; }

    Statement& bind (int index, const juce::String& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the temporary UTF-8 buffer need not
        // outlive the call.
        sqlite3_bind_text (statement, index, text.toRawUTF8(), -1, SQLITE_TRANSIENT);
        return *this;
    }

    Statement& bind (int index, juce::int64 value)
    {
        sqlite3_bind_int64 (statement, index, value);
        return *this;
    }

    int step() { return statement != nullptr ? sqlite3_step (statement) : SQLITE_ERROR; }

    juce::String text (int column) const
    {
        return juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (sqlite3_column_text (statement, column))));
    }

    juce::int64 integer (int column) const { return sqlite3_column_int64 (statement, column); }

private:
    sqlite3_stmt* statement = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Statement)
};

juce::int64 now() { return juce::Time::currentTimeMillis(); }

// Tells this store's claims from every other one's, across processes and restarts.
juce::int64 newToken() { return (juce::int64) ((JobUid::randomBits() >> 1) | 1); }
} // namespace

SqliteJobStore::SqliteJobStore (const juce::File& databaseFile)
    : token (newToken())
{
    // SQLITE_OPEN_NOMUTEX leaves the connection without SQLite's own serialising, which is why
    // every method takes `lock`. On failure `failure` is set and isAvailable reports false.
    if (sqlite3_open_v2 (databaseFile.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
    {
        failure = "cannot open " + databaseFile.getFullPathName() + ": " + (db != nullptr ? sqlite3_errmsg (db) : "out of memory");
        return;
    }

    // A database locked by another process is waited for up to 10 seconds before a statement gives
    // SQLITE_BUSY.
    sqlite3_busy_timeout (db, 10000);

    // seq gives creation order, which claim follows, and owner 0 marks an unclaimed job. The
    // (status, seq) index serves the lookups by status. Any failed step leaves its reason in
    // `failure`.
    if (! switchToWriteAheadLog() || ! execute ("PRAGMA synchronous=NORMAL")
        || ! execute ("CREATE TABLE IF NOT EXISTS jobs ("
                      " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " uid TEXT NOT NULL UNIQUE,"
                      " status TEXT NOT NULL,"
                      " created_at INTEGER NOT NULL,"
                      " updated_at INTEGER NOT NULL,"
                      " score TEXT NOT NULL,"
                      " message TEXT NOT NULL DEFAULT '',"
                      " owner INTEGER NOT NULL DEFAULT 0,"
                      " owner_pid INTEGER NOT NULL DEFAULT 0,"
                      " lease INTEGER NOT NULL DEFAULT 0)")
        || ! execute ("CREATE INDEX IF NOT EXISTS jobs_by_status ON jobs (status, seq)")
        // Added later: when a client last asked for the job, and the size of its WAV.
        || ! addColumnIfMissing ("seen_at", "INTEGER NOT NULL DEFAULT 0")
        || ! addColumnIfMissing ("wav_bytes", "INTEGER NOT NULL DEFAULT 0"))
        failure = "cannot set up " + databaseFile.getFullPathName() + ": " + sqlite3_errmsg (db);
}

bool SqliteJobStore::addColumnIfMissing (const char* column, const char* definition)
{
    Statement columns (db, "SELECT 1 FROM pragma_table_info('jobs') WHERE name = ?");
    columns.bind (1, juce::String (column));

    if (columns.step() == SQLITE_ROW)
        return true;

    // Another process may have added it meanwhile.
    return execute (("ALTER TABLE jobs ADD COLUMN " + juce::String (column) + " " + definition).toRawUTF8()) || columns.step() == SQLITE_ROW;
}

SqliteJobStore::~SqliteJobStore() { sqlite3_close (db); }

bool SqliteJobStore::switchToWriteAheadLog()
{
    // Changing the journal returns SQLITE_BUSY at once, without the busy handler, while
    // another process is setting up the same new database: tried again for the time-out.
    for (auto waited = 0; waited < 10000; waited += 20)
    {
        const auto result = sqlite3_exec (db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);

        if (result == SQLITE_OK)
            return true;

        // Only busy or locked results are waited out; 500 tries of 20 ms match the 10-second busy
        // time-out.
        if (result != SQLITE_BUSY && result != SQLITE_LOCKED)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return false;
}

bool SqliteJobStore::execute (const char* sql) { return sqlite3_exec (db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

JobStore::Added SqliteJobStore::add (const juce::String& uid, const juce::String& score, int maxQueued, StoredJob& job)
{
    const std::lock_guard<std::mutex> hold (lock);

    // The immediate transaction takes the write lock before counting, so two processes can't both
    // see 63 of 64 and both insert.
    if (! execute ("BEGIN IMMEDIATE"))
        return Added::failed;

    Statement count (db, "SELECT COUNT(*) FROM jobs WHERE status IN ('pending', 'ongoing')");

    if (count.step() != SQLITE_ROW)
    {
        execute ("ROLLBACK");
        return Added::failed;
    }

    // Pending and ongoing jobs count against maxQueued. With 64 already there and maxQueued 64 the
    // answer is full and nothing is written.
    if (count.integer (0) >= maxQueued)
    {
        execute ("ROLLBACK");
        return Added::full;
    }

    const auto time = now();
    // seen_at starts at creation, so a job that is never polled is cancelled by cancelUnseen once
    // it has gone unseen that long after being added.
    Statement insert (db, "INSERT INTO jobs (uid, status, created_at, updated_at, seen_at, score) VALUES (?, 'pending', ?, ?, ?, ?)");
    insert.bind (1, uid).bind (2, time).bind (3, time).bind (4, time).bind (5, score);

    if (insert.step() != SQLITE_DONE || ! execute ("COMMIT"))
    {
        execute ("ROLLBACK");
        return Added::failed;
    }

    // The returned job mirrors the row: both times are the insert time and the message is empty.
    job = { uid, "pending", timestamp (time), timestamp (time), {} };
    return Added::added;
}

std::optional<StoredJob> SqliteJobStore::find (const juce::String& uid)
{
    const std::lock_guard<std::mutex> hold (lock);
    Statement select (db, "SELECT status, created_at, updated_at, message FROM jobs WHERE uid = ?");
    select.bind (1, uid);

    if (select.step() != SQLITE_ROW)
        return std::nullopt;

    return StoredJob { uid, select.text (0), timestamp (select.integer (1)), timestamp (select.integer (2)), select.text (3) };
}

std::optional<StoredJob> SqliteJobStore::poll (const juce::String& uid)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        // Only live jobs are touched, so a finished job keeps its seen_at. The touch and the read
        // that follows take the lock separately.
        Statement touch (db, "UPDATE jobs SET seen_at = ? WHERE uid = ? AND status IN ('pending', 'ongoing')");
        touch.bind (1, now()).bind (2, uid);
        touch.step();
    }

    return find (uid);
}

bool SqliteJobStore::claim (juce::String& uid, juce::String& score)
{
    const std::lock_guard<std::mutex> hold (lock);

    if (! execute ("BEGIN IMMEDIATE"))
        return false;

    // The lowest seq is the oldest pending job, so jobs are claimed in the order they were added.
    Statement select (db, "SELECT uid, score FROM jobs WHERE status = 'pending' ORDER BY seq LIMIT 1");

    if (select.step() != SQLITE_ROW)
    {
        execute ("ROLLBACK");
        return false;
    }

    uid = select.text (0);
    score = select.text (1);
    const auto time = now();
    Statement update (db, "UPDATE jobs SET status = 'ongoing', updated_at = ?, owner = ?, owner_pid = ?, lease = ? WHERE uid = ?");
    // The token, pid and lease let finish, release and requeueAbandoned tell whose claim this is
    // and whether it still holds. The lease runs leaseMilliseconds from now until renewLeases
    // extends it.
    update.bind (1, time).bind (2, token).bind (3, LiveProcess::ownId()).bind (4, time + leaseMilliseconds).bind (5, uid);

    if (update.step() != SQLITE_DONE || ! execute ("COMMIT"))
    {
        execute ("ROLLBACK");
        return false;
    }

    return true;
}

bool SqliteJobStore::finish (const juce::String& uid, const juce::String& status, const juce::String& message, juce::int64 wavBytes)
{
    const std::lock_guard<std::mutex> hold (lock);
    Statement update (db, "UPDATE jobs SET status = ?, message = ?, updated_at = ?, lease = 0, wav_bytes = ? WHERE uid = ? AND owner = ? AND status = 'ongoing'");
    update.bind (1, status).bind (2, message).bind (3, now()).bind (4, wavBytes).bind (5, uid).bind (6, token);
    // The owner and status conditions leave the row alone if the job was cancelled, requeued or
    // claimed by another store meanwhile. sqlite3_changes then tells the caller its result was not
    // stored.
    return update.step() == SQLITE_DONE && sqlite3_changes (db) > 0;
}

void SqliteJobStore::release (const juce::String& uid)
{
    const std::lock_guard<std::mutex> hold (lock);
    // seq is unchanged, so a released job keeps its place ahead of newer pending ones.
    Statement update (db, "UPDATE jobs SET status = 'pending', owner = 0, lease = 0, updated_at = ? WHERE uid = ? AND owner = ? AND status = 'ongoing'");
    update.bind (1, now()).bind (2, uid).bind (3, token);
    update.step();
}

JobStore::Cancelled SqliteJobStore::cancel (const juce::String& uid)
{
    const std::lock_guard<std::mutex> hold (lock);
    // Any live job can be cancelled, whoever owns it. The owner is kept, so a running render's
    // later finish fails on the status check.
    Statement update (db, "UPDATE jobs SET status = 'error', message = ?, updated_at = ?, lease = 0 WHERE uid = ? AND status IN ('pending', 'ongoing')");
    update.bind (1, juce::String (cancelledMessage)).bind (2, now()).bind (3, uid);

    if (update.step() == SQLITE_DONE && sqlite3_changes (db) > 0)
        return Cancelled::cancelled;

    // Nothing changed: the job either already ended (finished) or never existed (unknown).
    Statement select (db, "SELECT 1 FROM jobs WHERE uid = ?");
    select.bind (1, uid);
    return select.step() == SQLITE_ROW ? Cancelled::finished : Cancelled::unknown;
}

bool SqliteJobStore::isStillClaimed (const juce::String& uid)
{
    const std::lock_guard<std::mutex> hold (lock);
    Statement select (db, "SELECT 1 FROM jobs WHERE uid = ? AND owner = ? AND status = 'ongoing'");
    select.bind (1, uid).bind (2, token);
    // Only a query that runs to its end without a row says the claim is gone; SQLITE_BUSY or any
    // other error counts as still claimed.
    const auto step = select.step();

    // A busy database is no reason to stop a render.
    return step == SQLITE_ROW || (step != SQLITE_DONE);
}

int SqliteJobStore::cancelUnseen (juce::int64 unseenMs)
{
    // The bound is taken before waiting for the lock. With unseenMs 120000 at now 500000, every
    // live job last seen before 380000 is cancelled.
    const auto seenBefore = now() - unseenMs;
    const std::lock_guard<std::mutex> hold (lock);
    Statement update (db, "UPDATE jobs SET status = 'error', message = ?, updated_at = ?, lease = 0 WHERE status IN ('pending', 'ongoing') AND seen_at < ?");
    update.bind (1, juce::String (cancelledMessage)).bind (2, now()).bind (3, seenBefore);
    return update.step() == SQLITE_DONE ? sqlite3_changes (db) : 0;
}

// Called with `lock` held. All uids are read first, and the select is finalised by its scope
// before the deletes, which commit as one. If the commit fails the list comes back empty, so no
// WAVs are removed for jobs kept in the table.
juce::StringArray SqliteJobStore::removeJobs (const char* selectSql, juce::int64 bound)
{
    juce::StringArray removed;

    if (! execute ("BEGIN IMMEDIATE"))
        return removed;

    {
        Statement select (db, selectSql);
        select.bind (1, bound);

        while (select.step() == SQLITE_ROW)
            removed.add (select.text (0));
    }

    for (const auto& uid : removed)
    {
        Statement remove (db, "DELETE FROM jobs WHERE uid = ?");
        remove.bind (1, uid);
        remove.step();
    }

    if (! execute ("COMMIT"))
    {
        execute ("ROLLBACK");
        return {};
    }

    return removed;
}

juce::StringArray SqliteJobStore::removeFinished (juce::int64 agoMs)
{
    const auto finishedBefore = now() - agoMs;
    const std::lock_guard<std::mutex> hold (lock);
    // Both ended states count, oldest first by end time with ties broken by creation order.
    return removeJobs ("SELECT uid FROM jobs WHERE status IN ('completed', 'error') AND updated_at < ? ORDER BY updated_at, seq", finishedBefore);
}

juce::StringArray SqliteJobStore::makeRoom (juce::int64 neededBytes, juce::int64 limitBytes)
{
    // For example, with limit 100 and needed 30 the bound is 70. Finished WAVs of 40, 20 and 25,
    // newest to oldest, give running sums 40, 60 and 85, so only the 25 goes, leaving 60 plus the
    // new 30 within 100. A needed size above the limit gives a negative bound, and then every
    // finished job is removed.
    const std::lock_guard<std::mutex> hold (lock);

    // The oldest finished jobs whose WAVs, with every newer one and the new WAV, pass the
    // limit: a running sum from the newest down.
    return removeJobs ("SELECT uid FROM ("
                       "  SELECT uid, seq, updated_at, SUM(wav_bytes) OVER (ORDER BY updated_at DESC, seq DESC) AS kept"
                       "  FROM jobs WHERE status IN ('completed', 'error')"
                       ") WHERE kept > ? ORDER BY updated_at, seq",
                       limitBytes - neededBytes);
}

void SqliteJobStore::renewLeases (const juce::StringArray& rendering)
{
    const std::lock_guard<std::mutex> hold (lock);

    for (const auto& uid : rendering)
    {
        // Only this store's ongoing claims are extended; a job cancelled or requeued meanwhile is
        // left alone.
        Statement update (db, "UPDATE jobs SET lease = ? WHERE uid = ? AND status = 'ongoing' AND owner = ?");
        update.bind (1, now() + leaseMilliseconds).bind (2, uid).bind (3, token);
        update.step();
    }
}

int SqliteJobStore::requeueAbandoned()
{
    const std::lock_guard<std::mutex> hold (lock);

    // One transaction: a job another process claims between the read and the update
    // must not be put back (and rendered twice).
    if (! execute ("BEGIN IMMEDIATE"))
        return 0;

    struct Abandoned
    {
        juce::String uid;
        juce::int64 owner;
    };

    std::vector<Abandoned> abandoned;

    {
        Statement select (db, "SELECT uid, owner, owner_pid, lease FROM jobs WHERE status = 'ongoing'");

        // A job is abandoned when its lease ran out, whoever claimed it (this store too: a
        // render whose end could not be stored is renewed no more); another owner's job
        // also when its process is gone, or has this process's own pid (an earlier run
        // that happened to get the same).
        while (select.step() == SQLITE_ROW)
        {
            const auto owner = select.integer (1), pid = select.integer (2);

            // A lease ending at 1000 and checked at 1001 is abandoned even if its owner lives.
            // Another owner's job whose process is gone is taken at once, whatever its lease.
            if (select.integer (3) < now() || (owner != token && (pid == LiveProcess::ownId() || LiveProcess::isGone (pid))))
                abandoned.push_back ({ select.text (0), owner });
        }
    }

    // A hook run between the read and the updates, inside the same transaction.
    if (afterAbandonedRead)
        afterAbandonedRead();

    int requeued = 0;

    for (const auto& job : abandoned)
    {
        // The owner must still be the one read, so a job claimed anew under another token is left
        // alone.
        Statement update (db, "UPDATE jobs SET status = 'pending', owner = 0, lease = 0, updated_at = ? WHERE uid = ? AND status = 'ongoing' AND owner = ?");
        update.bind (1, now()).bind (2, job.uid).bind (3, job.owner);

        if (update.step() == SQLITE_DONE)
            requeued += sqlite3_changes (db);
    }

    if (! execute ("COMMIT"))
    {
        execute ("ROLLBACK");
        return 0;
    }

    return requeued;
}

std::optional<JobStore::Counts> SqliteJobStore::counts()
{
    const std::lock_guard<std::mutex> hold (lock);
    // A SUM of a comparison counts the matching rows. On an empty table both sums are NULL, which
    // sqlite3_column_int64 reads as 0.
    Statement select (db, "SELECT SUM(status = 'pending'), SUM(status = 'ongoing') FROM jobs");

    if (select.step() != SQLITE_ROW)
        return std::nullopt;

    return Counts { select.integer (0), select.integer (1) };
}

// False when the file could not be opened or set up; `failure` holds the reason.
bool SqliteJobStore::isAvailable() { return db != nullptr && failure.isEmpty(); }
