#pragma once

#include "JobStore.h"
#include "PostgresJobListener.h"

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>

struct pg_conn;
struct pg_result;

// The jobs of many service nodes in one PostgreSQL database, WAVs included, so nodes share
// no folder and any node answers for any job. Claims take the oldest pending job with
// SELECT ... FOR UPDATE SKIP LOCKED; leases are timed by the database's clock, so a node
// that stops renewing (killed, cut off) loses its jobs to the others when they run out. A
// lost connection is opened again with back-off; until then calls fail at once.
class PostgresJobStore : public JobStore
{
public:
    explicit PostgresJobStore (const juce::String& uri);
    ~PostgresJobStore() override;

    juce::String problem() const override { return failure; }
    bool isAvailable() override;
    Added add (const juce::String& uid, const juce::String& score, int maxQueued, StoredJob& job) override;
    std::optional<StoredJob> find (const juce::String& uid) override;
    std::optional<StoredJob> poll (const juce::String& uid) override;
    bool claim (juce::String& uid, juce::String& score) override;
    bool finish (const juce::String& uid, const juce::String& status, const juce::String& message, juce::int64 wavBytes = 0) override;
    void release (const juce::String& uid) override;
    Cancelled cancel (const juce::String& uid) override;
    bool isStillClaimed (const juce::String& uid) override;
    int cancelUnseen (juce::int64 unseenMs) override;
    juce::StringArray removeFinished (juce::int64 agoMs) override;
    juce::StringArray makeRoom (juce::int64 neededBytes, juce::int64 limitBytes) override;
    void renewLeases (const juce::StringArray& rendering) override;
    int requeueAbandoned() override;
    void watchForJobs (std::function<void()> onJobs) override;
    std::optional<Counts> counts() override;

    bool keepsWavs() const override { return true; }
    bool finishWithWav (const juce::String& uid, const juce::MemoryBlock& wav) override;
    juce::int64 wavSize (const juce::String& uid) override;
    bool readWav (const juce::String& uid, juce::int64 offset, size_t length, std::string& bytes) override;

    // The longest wait between two attempts to open a lost connection.
    static constexpr int maxRetryMs = 4000;
    // How long a WAV being sent is kept from removal after its last slice was read.
    static constexpr int pinMilliseconds = 60000;

    // The wait before the next attempt to open a connection, after one of `lastMs` failed:
    // a quarter of a second, then twice as long each time.
    static int nextRetryMs (int lastMs) { return juce::jlimit (250, maxRetryMs, lastMs * 2); }

    // A connection to the database `uri` names, with notices (a schema that exists
    // already) silenced; check PQstatus. Every connection of a node is opened so.
    static pg_conn* connect (const juce::String& uri);

private:
    class Result;

    // Runs one statement with text parameters (runBinary: a text and a bytes parameter)
    // and returns its result, as text or, with `binaryResult`, as bytes; a failed result
    // when the connection is lost or cannot be had.
    static constexpr int binaryResult = 1;
    Result run (const char* sql, std::initializer_list<juce::String> parameters, int resultFormat = 0);
    Result runBinary (const char* sql, const juce::String& text, const juce::MemoryBlock& bytes);
    Result execute (const char* sql, int count, const char* const* values, const int* lengths, const int* formats, int resultFormat);
    bool connectedOrRetried();
    bool setUpSchema();
    bool setUpFinishedBytes();
    juce::StringArray removeJobs (const char* sql, juce::int64 bound);
    bool tellListeners();

    const juce::String uri;
    const juce::int64 token;
    pg_conn* connection = nullptr;
    juce::String failure;
    std::atomic<bool> reachable { false };
    juce::int64 nextAttemptMs = 0;
    int retryMs = 0;
    std::recursive_mutex lock;
    std::unique_ptr<PostgresJobListener> listener;

    JUCE_DECLARE_NON_COPYABLE (PostgresJobStore)
};
