#pragma once

#include "JobStore.h"
#include "PostgresConnections.h"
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
// that stops renewing (killed, cut off) loses its jobs to the others when they run out.
// Statements run on a few connections with deadlines (PostgresConnections): a lost or
// silent database fails calls within seconds, and is used again when it answers.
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

    // How long a WAV being sent is kept from removal after its last slice was read.
    static constexpr int pinMilliseconds = 60000;
    // The deadline of a statement that stores a whole WAV.
    static constexpr int wavStatementMs = 60000;

private:
    using Result = PostgresConnections::Result;

    // Runs one statement with text parameters (runBinary: a text and a bytes parameter)
    // and returns its result, as text or, with `binaryResult`, as bytes; a failed result
    // when the connection is lost or cannot be had.
    static constexpr int binaryResult = 1;
    Result run (const char* sql, std::initializer_list<juce::String> parameters, int resultFormat = 0);
    Result runBinary (const char* sql, const juce::String& text, const juce::MemoryBlock& bytes);
    Result execute (const char* sql, int count, const char* const* values, const int* lengths, const int* formats, int resultFormat, int timeoutMs = PostgresConnections::statementMs);
    bool setUpSchema();
    bool setUpFinishedBytes();
    juce::StringArray removeJobs (const char* sql, juce::int64 bound);
    bool tellListeners();

    const juce::String uri;
    const juce::int64 token;
    PostgresConnections connections;
    juce::String failure;
    std::unique_ptr<PostgresJobListener> listener;

    JUCE_DECLARE_NON_COPYABLE (PostgresJobStore)
};
