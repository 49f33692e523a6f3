#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>

struct pg_conn;
struct pg_result;

// A node's connections to its PostgreSQL database: a few, each used by one caller at a
// time, so one statement that hangs holds up nothing else. Every statement has a deadline
// kept on this side (a database server that stops answering answers no time-out of its
// own): past it the connection is dropped, and each lost connection is opened again after
// a quarter of a second, then twice as long each time up to 4 seconds, calls on it failing
// at once meanwhile.
class PostgresConnections
{
public:
    static constexpr int count = 4;
    // A statement's default deadline, and the longest wait between two attempts to open a
    // lost connection.
    static constexpr int statementMs = 2000;
    static constexpr int maxRetryMs = 4000;

    // A statement's result, freed with it; failed when there was no connection, or it was
    // lost or ran out of time.
    class Result
    {
    public:
        explicit Result (pg_result* r = nullptr);
        Result (Result&& other) noexcept;
        Result& operator= (Result&&) = delete;
        ~Result();

        bool ok() const;
        int rows() const;
        // Rows an UPDATE or DELETE touched.
        int affected() const;
        juce::String text (int row, int column) const;
        juce::int64 integer (int row, int column) const;
        std::string bytes (int row, int column) const;

    private:
        pg_result* result;

        JUCE_DECLARE_NON_COPYABLE (Result)
    };

    // Keeps one connection for the statements a thread runs while it lives (a transaction,
    // a lock held over several statements). Once that connection is lost the rest fail
    // rather than run on a new one outside the transaction.
    class Session
    {
    public:
        explicit Session (PostgresConnections& connections);
        ~Session();

    private:
        bool nested = false;
        void* previousConnections = nullptr;
        void* previousSlot = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Session)
    };

    explicit PostgresConnections (const juce::String& uri);
    ~PostgresConnections();

    // Opens a first connection; false, with why in `error`, when it cannot.
    bool open (juce::String& error);

    // False since a statement failed for want of its connection, until one works again.
    bool isReachable() const { return reachable; }

    // Runs one statement with its parameters (text, or bytes where `formats` says 1) and
    // returns its result, as text or (resultFormat 1) as bytes.
    Result execute (const char* sql, int parameters, const char* const* values, const int* lengths, const int* formats, int resultFormat, int timeoutMs = statementMs);

    // The wait before the next attempt to open a connection, after one of `lastMs` failed.
    static int nextRetryMs (int lastMs) { return juce::jlimit (250, maxRetryMs, lastMs * 2); }

    // A connection to the database `uri` names, with notices silenced, keepalives and a
    // time-out on every send; check PQstatus. Every connection of a node is opened so.
    static pg_conn* connect (const juce::String& uri);

private:
    struct Slot
    {
        std::mutex lock;
        pg_conn* connection = nullptr;
        juce::int64 nextAttemptMs = 0;
        int retryMs = 0;
        bool broken = false; // lost during the session holding it
    };

    Slot& take();
    bool connectedOrRetried (Slot& slot);
    void drop (Slot& slot);

    const juce::String uri;
    std::array<Slot, count> slots;
    std::atomic<unsigned> nextSlot { 0 };
    std::atomic<bool> reachable { false };
    // After a connection is lost every call fails at once until this time, when one tries
    // again: the database does not answer any of them.
    std::atomic<juce::int64> quietUntilMs { 0 };

    JUCE_DECLARE_NON_COPYABLE (PostgresConnections)
};
