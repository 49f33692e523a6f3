/*
 * Gives each caller one of `count` slots, each a mutex and a libpq connection, and runs statements
 * with a deadline kept by polling a non-blocking socket. A Session locks a slot through take() and
 * records it in the thread-local `current`. execute() opens its own Session, which becomes nested
 * and reuses the slot when its thread already holds one of this object's. A failed or timed-out
 * statement drops its connection, and connectedOrRetried() reopens it only after a back-off. Until
 * then, quietUntilMs makes every call fail at once.
 */
#include "PostgresConnections.h"

#include <libpq-fe.h>
#include <poll.h>

namespace
{
juce::int64 now() { return juce::Time::currentTimeMillis(); }

// The slot a session holds on this thread, and the connections it belongs to.
struct Current
{
    PostgresConnections* connections = nullptr;
    void* slot = nullptr;
};

// Per thread, so a nested Session or an execute() finds the slot its thread already holds without
// locking again.
thread_local Current current;

// Waits until the connection's socket is ready for `events`, until the deadline.
bool waitFor (pg_conn* connection, short events, juce::int64 deadline)
{
    const auto remaining = deadline - now();

    // A passed deadline fails without polling. Otherwise the result is true only when poll reports
    // the socket ready, and false on timeout or error.
    if (remaining <= 0)
        return false;

    pollfd ready { PQsocket (connection), events, 0 };
    return poll (&ready, 1, (int) remaining) > 0;
}
} // namespace

PostgresConnections::Result::Result (pg_result* r)
    : result (r)
{
}

PostgresConnections::Result::Result (Result&& other) noexcept
    : result (other.result)
{
    // The moved-from Result then frees nothing.
    other.result = nullptr;
}

PostgresConnections::Result::~Result() { PQclear (result); }

bool PostgresConnections::Result::ok() const
{
    // A missing result counts as a fatal error, so rows() and affected() give 0.
    const auto status = result != nullptr ? PQresultStatus (result) : PGRES_FATAL_ERROR;
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

int PostgresConnections::Result::rows() const { return ok() ? PQntuples (result) : 0; }

int PostgresConnections::Result::affected() const { return ok() ? juce::String (PQcmdTuples (result)).getIntValue() : 0; }

juce::String PostgresConnections::Result::text (int row, int column) const { return juce::String (juce::CharPointer_UTF8 (PQgetvalue (result, row, column))); }

juce::int64 PostgresConnections::Result::integer (int row, int column) const { return text (row, column).getLargeIntValue(); }

std::string PostgresConnections::Result::bytes (int row, int column) const
{
    // The length comes from libpq, so binary values containing zero bytes come out whole.
    return std::string (PQgetvalue (result, row, column), (size_t) PQgetlength (result, row, column));
}

PostgresConnections::Session::Session (PostgresConnections& connections)
{
    // This thread already holds a slot of this object, so the Session shares it and leaves the
    // release to the outer Session.
    if (current.connections == &connections)
    {
        nested = true;
        return;
    }

    // take() returns the slot locked. The previous pair is saved so a Session on another
    // PostgresConnections is restored when this one ends; execute() checks the connection again
    // before each statement.
    auto& slot = connections.take();
    previousConnections = current.connections;
    previousSlot = current.slot;
    current = { &connections, &slot };
    // A new Session starts unbroken, even if the slot's connection was dropped in the previous
    // one.
    slot.broken = false;
    connections.connectedOrRetried (slot);
}

PostgresConnections::Session::~Session()
{
    if (nested)
        return;

    auto* slot = static_cast<Slot*> (current.slot);
    current = { static_cast<PostgresConnections*> (previousConnections), previousSlot };
    // broken is cleared and the mutex that take() locked is released, while this thread still
    // holds it.
    slot->broken = false;
    slot->lock.unlock();
}

PostgresConnections::PostgresConnections (const juce::String& databaseUri)
    : uri (databaseUri)
{
}

PostgresConnections::~PostgresConnections()
{
    for (auto& slot : slots)
        PQfinish (slot.connection);
}

pg_conn* PostgresConnections::connect (const juce::String& uri)
{
    // connect_timeout bounds the whole opening, TCP and startup both; keepalives and
    // tcp_user_timeout notice a server cut off by the network while a statement waits.
    const char* const keywords[] = { "dbname", "connect_timeout", "application_name", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout", nullptr };
    // Each keyword pairs with the value at its index. The final argument 1 expands the URI given
    // as dbname into its own settings. The values give 2 s to connect, a first keepalive after 5 s
    // idle, then every 2 s, 2 missed probes to end it, and 3000 ms for unacknowledged sends.
    const char* const values[] = { uri.toRawUTF8(), "2", "voxlet-server", "1", "5", "2", "2", "3000", nullptr };
    auto* opened = PQconnectdbParams (keywords, values, 1);

    // The notice processor does nothing, so server notices go nowhere.
    if (opened != nullptr && PQstatus (opened) == CONNECTION_OK)
        PQsetNoticeProcessor (
            opened, [] (void*, const char*) {}, nullptr);

    return opened;
}

bool PostgresConnections::open (juce::String& error)
{
    auto& slot = take();
    // adopt_lock because take() already locked the slot; the guard only unlocks it.
    const std::lock_guard<std::mutex> hold (slot.lock, std::adopt_lock);

    if (connectedOrRetried (slot))
        return true;

    // libpq returning no connection object at all means it could not allocate one.
    error = slot.connection != nullptr ? juce::String (PQerrorMessage (slot.connection)).trim() : juce::String ("out of memory");
    return false;
}

PostgresConnections::Slot& PostgresConnections::take()
{
    // A free one if there is; otherwise wait for the next in turn, which a statement
    // releases within its deadline.
    const auto first = nextSlot++;

    // nextSlot is incremented atomically, so concurrent callers start at different slots. Example:
    // first = 5 with count 4 tries slots 1, 2, 3, 0, then blocks on slot 1 if all are held.
    for (unsigned i = 0; i < count; ++i)
        if (auto& slot = slots[(first + i) % count]; slot.lock.try_lock())
            return slot;

    auto& slot = slots[first % count];
    slot.lock.lock();
    return slot;
}

bool PostgresConnections::connectedOrRetried (Slot& slot)
{
    if (slot.connection != nullptr && PQstatus (slot.connection) == CONNECTION_OK)
        return true;

    // Inside the back-off, it fails without touching the network.
    if (now() < slot.nextAttemptMs)
        return false;

    PQfinish (slot.connection);
    slot.connection = connect (uri);

    // Non-blocking mode lets execute() send and read in poll-bounded steps, so a connection that
    // cannot switch counts as failed.
    if (slot.connection != nullptr && PQstatus (slot.connection) == CONNECTION_OK && PQsetnonblocking (slot.connection, 1) == 0)
    {
        slot.retryMs = 0;
        reachable = true;
        return true;
    }

    // Back-off runs 250, 500, 1000, 2000, then 4000 ms for each further failure; quietUntilMs
    // extends it to every slot.
    slot.retryMs = nextRetryMs (slot.retryMs);
    slot.nextAttemptMs = now() + slot.retryMs;
    quietUntilMs = slot.nextAttemptMs;
    reachable = false;
    return false;
}

void PostgresConnections::drop (Slot& slot)
{
    PQfinish (slot.connection);
    slot.connection = nullptr;
    // broken makes the rest of the current Session's statements fail instead of running on a
    // reopened connection.
    slot.broken = true;
    slot.retryMs = nextRetryMs (slot.retryMs);
    slot.nextAttemptMs = now() + slot.retryMs;
    quietUntilMs = slot.nextAttemptMs;
    reachable = false;
}

PostgresConnections::Result PostgresConnections::execute (const char* sql, int parameters, const char* const* values, const int* lengths, const int* formats, int resultFormat, int timeoutMs)
{
    const Session session (*this);
    auto& slot = *static_cast<Slot*> (current.slot);

    if (slot.broken || now() < quietUntilMs || ! connectedOrRetried (slot))
        return Result();

    auto* connection = slot.connection;
    const auto deadline = now() + timeoutMs;

    // A query that cannot even be sent drops the connection.
    if (PQsendQueryParams (connection, sql, parameters, nullptr, values, lengths, formats, resultFormat) != 1)
    {
        drop (slot);
        return Result();
    }

    // Sent in full, then read, each within the deadline; past it the server is taken for
    // gone and its connection dropped.
    for (auto flushed = PQflush (connection); flushed != 0; flushed = PQflush (connection))
        if (flushed < 0 || ! waitFor (connection, POLLOUT | POLLIN, deadline) || PQconsumeInput (connection) != 1)
        {
            // Reached when a flush fails, the deadline passes or input cannot be read. While
            // PQflush reports bytes left, input is read too, because the server may answer while
            // the send waits.
            drop (slot);
            return Result();
        }

    // Reads until the whole result has arrived, with each wait bounded by the same deadline.
    while (PQisBusy (connection) != 0)
        if (! waitFor (connection, POLLIN, deadline) || PQconsumeInput (connection) != 1)
        {
            drop (slot);
            return Result();
        }

    Result result (PQgetResult (connection));

    // Further results are read and freed, since libpq takes no new query until PQgetResult returns
    // null.
    while (auto* more = PQgetResult (connection))
        PQclear (more);

    // An SQL error on a live connection keeps that connection; only a failure with the connection
    // gone drops it.
    if (! result.ok() && PQstatus (connection) != CONNECTION_OK)
        drop (slot);
    else
        reachable = true;

    return result;
}
