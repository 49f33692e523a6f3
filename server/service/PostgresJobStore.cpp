#include "PostgresJobStore.h"

#include "JobUid.h"

#include <libpq-fe.h>

#include <vector>

namespace
{

juce::int64 newToken() { return (juce::int64) ((JobUid::randomBits() >> 1) | 1); }

// The database's own clock, in milliseconds: the one every node's leases are timed by.
#define DATABASE_NOW "(extract(epoch from clock_timestamp()) * 1000)::bigint"

// Every node takes these locks by number: one while it sets the schema up, one while it
// counts the queue and adds to it.
constexpr const char* schemaLock = "7461530";
constexpr const char* queueLock = "7461531";
} // namespace

PostgresJobStore::PostgresJobStore (const juce::String& connectionUri)
    : uri (connectionUri)
    , token (newToken())
    , connections (connectionUri)
{
    juce::String error;

    if (! connections.open (error))
    {
        failure = "cannot connect to the database: " + error;
        return;
    }

    if (! setUpSchema())
        failure = "cannot set up the database";
}

PostgresJobStore::~PostgresJobStore() = default;

PostgresJobStore::Result PostgresJobStore::execute (const char* sql, int count, const char* const* values, const int* lengths, const int* formats, int resultFormat, int timeoutMs)
{
    return connections.execute (sql, count, values, lengths, formats, resultFormat, timeoutMs);
}

PostgresJobStore::Result PostgresJobStore::run (const char* sql, std::initializer_list<juce::String> parameters, int resultFormat)
{
    std::vector<const char*> values;

    for (const auto& p : parameters)
        values.push_back (p.toRawUTF8());

    return execute (sql, (int) values.size(), values.data(), nullptr, nullptr, resultFormat);
}

PostgresJobStore::Result PostgresJobStore::runBinary (const char* sql, const juce::String& text, const juce::MemoryBlock& bytes)
{
    const char* const values[] = { text.toRawUTF8(), static_cast<const char*> (bytes.getData()) };
    const int lengths[] = { 0, (int) bytes.getSize() };
    const int formats[] = { 0, 1 };
    // A whole WAV, tens of megabytes: more time than a statement's.
    return execute (sql, 2, values, lengths, formats, 0, wavStatementMs);
}

bool PostgresJobStore::setUpSchema()
{
    const PostgresConnections::Session session (connections);

    // Nodes starting together set it up one after the other; later versions add to it here.
    if (! run ("SELECT pg_advisory_lock ($1)", { schemaLock }).ok())
        return false;

    const auto ok = run ("CREATE TABLE IF NOT EXISTS jobs ("
                         " seq BIGSERIAL PRIMARY KEY,"
                         " uid TEXT NOT NULL UNIQUE,"
                         " status TEXT NOT NULL,"
                         " created_at BIGINT NOT NULL,"
                         " updated_at BIGINT NOT NULL,"
                         " seen_at BIGINT NOT NULL DEFAULT 0,"
                         " score TEXT NOT NULL,"
                         " message TEXT NOT NULL DEFAULT '',"
                         " owner BIGINT NOT NULL DEFAULT 0,"
                         " lease BIGINT NOT NULL DEFAULT 0,"
                         " wav_bytes BIGINT NOT NULL DEFAULT 0)",
                         {})
                        .ok()
                    && run ("CREATE INDEX IF NOT EXISTS jobs_pending ON jobs (seq) WHERE status = 'pending'", {}).ok()
                    && run ("CREATE INDEX IF NOT EXISTS jobs_live ON jobs (status, owner) WHERE status IN ('pending', 'ongoing')", {}).ok()
                    && run ("CREATE INDEX IF NOT EXISTS jobs_finished ON jobs (updated_at, seq) WHERE status IN ('completed', 'error')", {}).ok()
                    // The WAVs, read a slice at a time as they are sent: kept uncompressed so a
                    // slice is read without the rest.
                    && run ("CREATE TABLE IF NOT EXISTS wavs (uid TEXT PRIMARY KEY REFERENCES jobs (uid) ON DELETE CASCADE, wav BYTEA NOT NULL)", {}).ok()
                    && run ("ALTER TABLE wavs ALTER COLUMN wav SET STORAGE EXTERNAL", {}).ok()
                    // Added later: a WAV being sent is kept until this time, whatever its age.
                    && run ("ALTER TABLE jobs ADD COLUMN IF NOT EXISTS pinned_until BIGINT NOT NULL DEFAULT 0", {}).ok()
                    && setUpFinishedBytes();

    run ("SELECT pg_advisory_unlock ($1)", { schemaLock });
    return ok;
}

bool PostgresJobStore::setUpFinishedBytes()
{
    // The finished jobs' WAV bytes, kept by triggers as jobs finish and go, so making room
    // for a WAV does not add up every finished job on each render. Triggers per statement,
    // so that the total's row is locked only after the jobs' rows (no deadlock) and only
    // when the total changes (polls and lease renewals never wait for it).
    const auto ok = run ("CREATE TABLE IF NOT EXISTS finished_bytes (one BOOLEAN PRIMARY KEY CHECK (one), bytes BIGINT NOT NULL)", {}).ok()
                    && run ("INSERT INTO finished_bytes SELECT TRUE, COALESCE (SUM (wav_bytes), 0) FROM jobs WHERE status IN ('completed', 'error') ON CONFLICT DO NOTHING", {}).ok()
                    && run ("CREATE OR REPLACE FUNCTION voxlet_finished_bytes() RETURNS trigger LANGUAGE plpgsql AS $$"
                            " DECLARE delta BIGINT := 0;"
                            " BEGIN"
                            "  IF TG_OP <> 'DELETE' THEN"
                            "   delta := delta + COALESCE ((SELECT SUM (wav_bytes) FROM new_rows WHERE status IN ('completed', 'error')), 0);"
                            "  END IF;"
                            "  IF TG_OP <> 'INSERT' THEN"
                            "   delta := delta - COALESCE ((SELECT SUM (wav_bytes) FROM old_rows WHERE status IN ('completed', 'error')), 0);"
                            "  END IF;"
                            "  IF delta <> 0 THEN UPDATE finished_bytes SET bytes = bytes + delta; END IF;"
                            "  RETURN NULL;"
                            " END $$",
                            {})
                           .ok();

    return ok
           && run ("CREATE OR REPLACE TRIGGER jobs_finished_insert AFTER INSERT ON jobs REFERENCING NEW TABLE AS new_rows"
                   " FOR EACH STATEMENT EXECUTE FUNCTION voxlet_finished_bytes()",
                   {})
                  .ok()
           && run ("CREATE OR REPLACE TRIGGER jobs_finished_update AFTER UPDATE ON jobs REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows"
                   " FOR EACH STATEMENT EXECUTE FUNCTION voxlet_finished_bytes()",
                   {})
                  .ok()
           && run ("CREATE OR REPLACE TRIGGER jobs_finished_delete AFTER DELETE ON jobs REFERENCING OLD TABLE AS old_rows"
                   " FOR EACH STATEMENT EXECUTE FUNCTION voxlet_finished_bytes()",
                   {})
                  .ok();
}

bool PostgresJobStore::isAvailable() { return connections.isReachable(); }

JobStore::Added PostgresJobStore::add (const juce::String& uid, const juce::String& score, int maxQueued, StoredJob& job)
{
    const PostgresConnections::Session session (connections);

    // Counted and added under one lock of all nodes, so together they never pass the limit.
    if (! run ("BEGIN", {}).ok())
        return Added::failed;

    const auto rollBack = [this] (Added outcome) {
        run ("ROLLBACK", {});
        return outcome;
    };

    if (! run ("SELECT pg_advisory_xact_lock ($1)", { queueLock }).ok())
        return rollBack (Added::failed);

    const auto count = run ("SELECT count(*) FROM jobs WHERE status IN ('pending', 'ongoing')", {});

    if (count.rows() != 1)
        return rollBack (Added::failed);

    if (count.integer (0, 0) >= maxQueued)
        return rollBack (Added::full);

    // The database's clock, as every node's times are; the notification goes out with the
    // commit, when the job can be claimed.
    const auto inserted = run ("INSERT INTO jobs (uid, status, created_at, updated_at, seen_at, score)"
                               " VALUES ($1, 'pending', " DATABASE_NOW ", " DATABASE_NOW ", " DATABASE_NOW ", $2) RETURNING created_at",
                               { uid, score });

    if (inserted.rows() != 1 || ! tellListeners() || ! run ("COMMIT", {}).ok())
        return rollBack (Added::failed);

    const auto time = inserted.integer (0, 0);
    job = { uid, "pending", timestamp (time), timestamp (time), {} };
    return Added::added;
}

std::optional<StoredJob> PostgresJobStore::find (const juce::String& uid)
{
    const auto select = run ("SELECT status, created_at, updated_at, message FROM jobs WHERE uid = $1", { uid });

    if (select.rows() != 1)
        return std::nullopt;

    return StoredJob { uid, select.text (0, 0), timestamp (select.integer (0, 1)), timestamp (select.integer (0, 2)), select.text (0, 3) };
}

std::optional<StoredJob> PostgresJobStore::poll (const juce::String& uid)
{
    run ("UPDATE jobs SET seen_at = " DATABASE_NOW " WHERE uid = $1 AND status IN ('pending', 'ongoing')", { uid });
    return find (uid);
}

bool PostgresJobStore::claim (juce::String& uid, juce::String& score)
{
    // One statement, so one transaction: the oldest pending job no other node holds.
    const auto claimed = run ("UPDATE jobs SET status = 'ongoing', owner = $1, lease = " DATABASE_NOW " + $2, updated_at = " DATABASE_NOW
                              " WHERE seq = (SELECT seq FROM jobs WHERE status = 'pending' ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED)"
                              " RETURNING uid, score",
                              { juce::String (token), juce::String (leaseMilliseconds) });

    if (claimed.rows() != 1)
        return false;

    uid = claimed.text (0, 0);
    score = claimed.text (0, 1);
    return true;
}

bool PostgresJobStore::finish (const juce::String& uid, const juce::String& status, const juce::String& message, juce::int64 wavBytes)
{
    return run ("UPDATE jobs SET status = $1, message = $2, updated_at = " DATABASE_NOW ", lease = 0, wav_bytes = $3 WHERE uid = $4 AND owner = $5 AND status = 'ongoing'",
                { status, message, juce::String (wavBytes), uid, juce::String (token) })
               .affected()
           > 0;
}

bool PostgresJobStore::finishWithWav (const juce::String& uid, const juce::MemoryBlock& wav)
{
    const PostgresConnections::Session session (connections);

    // The job is completed with its WAV or not at all.
    if (! run ("BEGIN", {}).ok())
        return false;

    if (run ("UPDATE jobs SET status = 'completed', message = '', updated_at = " DATABASE_NOW ", lease = 0, wav_bytes = $1 WHERE uid = $2 AND owner = $3 AND status = 'ongoing'",
             { juce::String ((juce::int64) wav.getSize()), uid, juce::String (token) })
                .affected()
            != 1
        || ! runBinary ("INSERT INTO wavs (uid, wav) VALUES ($1, $2) ON CONFLICT (uid) DO UPDATE SET wav = EXCLUDED.wav", uid, wav).ok()
        || ! run ("COMMIT", {}).ok())
    {
        run ("ROLLBACK", {});
        return false;
    }

    return true;
}

juce::int64 PostgresJobStore::wavSize (const juce::String& uid)
{
    const auto select = run ("SELECT octet_length (w.wav) FROM wavs w JOIN jobs j ON j.uid = w.uid WHERE w.uid = $1 AND j.status = 'completed'", { uid });
    return select.rows() == 1 ? select.integer (0, 0) : -1;
}

bool PostgresJobStore::readWav (const juce::String& uid, juce::int64 offset, size_t length, std::string& bytes)
{
    // Read a slice at a time over many statements, a WAV being sent is pinned (and the pin
    // renewed with each slice), so that no node removes it before its last slice.
    run ("UPDATE jobs SET pinned_until = " DATABASE_NOW " + $2 WHERE uid = $1", { uid, juce::String (pinMilliseconds) });
    const auto select = run ("SELECT substring (wav FROM $2::integer + 1 FOR $3::integer) FROM wavs WHERE uid = $1", { uid, juce::String (offset), juce::String ((juce::int64) length) }, binaryResult);

    if (select.rows() != 1)
        return false;

    bytes = select.bytes (0, 0);
    return ! bytes.empty();
}

void PostgresJobStore::release (const juce::String& uid)
{
    if (run ("UPDATE jobs SET status = 'pending', owner = 0, lease = 0, updated_at = " DATABASE_NOW " WHERE uid = $1 AND owner = $2 AND status = 'ongoing'", { uid, juce::String (token) })
            .affected()
        > 0)
        tellListeners();
}

JobStore::Cancelled PostgresJobStore::cancel (const juce::String& uid)
{
    const auto update = run ("UPDATE jobs SET status = 'error', message = $1, updated_at = " DATABASE_NOW ", lease = 0 WHERE uid = $2 AND status IN ('pending', 'ongoing')",
                             { juce::String (cancelledMessage), uid });

    if (update.affected() > 0)
        return Cancelled::cancelled;

    return run ("SELECT 1 FROM jobs WHERE uid = $1", { uid }).rows() == 1 ? Cancelled::finished : Cancelled::unknown;
}

bool PostgresJobStore::isStillClaimed (const juce::String& uid)
{
    const auto select = run ("SELECT 1 FROM jobs WHERE uid = $1 AND owner = $2 AND status = 'ongoing'", { uid, juce::String (token) });

    // A database out of reach is no reason to stop a render: its result waits for it.
    return select.rows() == 1 || ! select.ok();
}

int PostgresJobStore::cancelUnseen (juce::int64 unseenMs)
{
    return run ("UPDATE jobs SET status = 'error', message = $1, updated_at = " DATABASE_NOW ", lease = 0"
                " WHERE status IN ('pending', 'ongoing') AND seen_at < " DATABASE_NOW " - $2",
                { juce::String (cancelledMessage), juce::String (unseenMs) })
        .affected();
}

juce::StringArray PostgresJobStore::removeJobs (const char* sql, juce::int64 bound)
{
    const auto removed = run (sql, { juce::String (bound) });
    juce::StringArray uids;

    for (int row = 0; row < removed.rows(); ++row)
        uids.add (removed.text (row, 0));

    return uids;
}

juce::StringArray PostgresJobStore::removeFinished (juce::int64 agoMs)
{
    return removeJobs ("WITH gone AS (DELETE FROM jobs WHERE status IN ('completed', 'error') AND updated_at < " DATABASE_NOW
                       " - $1 AND pinned_until < " DATABASE_NOW " RETURNING uid, updated_at, seq) SELECT uid FROM gone ORDER BY updated_at, seq",
                       agoMs);
}

juce::StringArray PostgresJobStore::makeRoom (juce::int64 neededBytes, juce::int64 limitBytes)
{
    const auto total = run ("SELECT bytes FROM finished_bytes", {});

    if (total.rows() == 1 && total.integer (0, 0) + neededBytes <= limitBytes)
        return {};

    // The oldest finished jobs whose WAVs, with every newer one and the new WAV, pass the
    // limit: a running sum from the newest down.
    return removeJobs ("WITH doomed AS (SELECT uid FROM ("
                       "  SELECT uid, SUM (wav_bytes) OVER (ORDER BY updated_at DESC, seq DESC) AS kept"
                       "  FROM jobs WHERE status IN ('completed', 'error')) AS sums WHERE kept > $1),"
                       " unpinned AS (SELECT uid FROM jobs WHERE uid IN (SELECT uid FROM doomed) AND pinned_until < " DATABASE_NOW "),"
                       " gone AS (DELETE FROM jobs WHERE uid IN (SELECT uid FROM unpinned) RETURNING uid, updated_at, seq)"
                       " SELECT uid FROM gone ORDER BY updated_at, seq",
                       limitBytes - neededBytes);
}

void PostgresJobStore::renewLeases (const juce::StringArray& rendering)
{
    if (rendering.isEmpty())
        return;

    // Uids are hexadecimal: the array literal needs no quoting.
    run ("UPDATE jobs SET lease = " DATABASE_NOW " + $1 WHERE status = 'ongoing' AND owner = $2 AND uid = ANY ($3::text[])",
         { juce::String (leaseMilliseconds), juce::String (token), "{" + rendering.joinIntoString (",") + "}" });
}

int PostgresJobStore::requeueAbandoned()
{
    if (afterAbandonedRead)
        afterAbandonedRead();

    // Read and put back in one statement: a job whose lease its renderer renews meanwhile
    // is not taken from it. Its own jobs too: one whose lease ran out is rendered by nobody.
    const auto requeued = run ("UPDATE jobs SET status = 'pending', owner = 0, lease = 0, updated_at = " DATABASE_NOW " WHERE status = 'ongoing' AND lease < " DATABASE_NOW, {})
                              .affected();

    if (requeued > 0)
        tellListeners();

    return requeued;
}

bool PostgresJobStore::tellListeners() { return run ("SELECT pg_notify ($1, '')", { PostgresJobListener::channel }).ok(); }

void PostgresJobStore::watchForJobs (std::function<void()> onJobs)
{
    // The old listener's thread ends before the new one starts.
    listener = nullptr;

    if (onJobs != nullptr)
        listener = std::make_unique<PostgresJobListener> (uri, std::move (onJobs));
}

std::optional<JobStore::Counts> PostgresJobStore::counts()
{
    const auto select = run ("SELECT count(*) FILTER (WHERE status = 'pending'), count(*) FILTER (WHERE status = 'ongoing') FROM jobs WHERE status IN ('pending', 'ongoing')", {});

    if (select.rows() != 1)
        return std::nullopt;

    return Counts { select.integer (0, 0), select.integer (0, 1) };
}
