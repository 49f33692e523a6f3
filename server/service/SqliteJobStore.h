#pragma once

#include "JobStore.h"

#include <mutex>

struct sqlite3;

// The jobs of a data folder in SQLite (WAL mode), shared safely by every process that
// opens the same folder; the WAVs are files beside it. A claim's owner is also known by
// its process id, so a job of a process that died is taken up at once.
class SqliteJobStore : public JobStore
{
public:
    explicit SqliteJobStore (const juce::File& databaseFile);
    ~SqliteJobStore() override;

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
    std::optional<Counts> counts() override;

private:
    bool execute (const char* sql);
    bool switchToWriteAheadLog();
    bool addColumnIfMissing (const char* column, const char* definition);
    juce::StringArray removeJobs (const char* selectSql, juce::int64 bound);

    const juce::int64 token;
    sqlite3* db = nullptr;
    juce::String failure;
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE (SqliteJobStore)
};
