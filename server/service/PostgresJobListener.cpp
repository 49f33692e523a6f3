/*
 * Keeps one dedicated connection that LISTENs on `channel` and calls onJobs whenever notifications
 * arrive. Its thread polls the socket in 250 ms steps so stopThread() is noticed. After losing the
 * connection, it reconnects with the same back-off as PostgresConnections. It also calls onJobs
 * after each reconnect, because notifications sent while it was disconnected are lost.
 */
#include "PostgresJobListener.h"

#include "PostgresConnections.h"

#include <libpq-fe.h>
#include <poll.h>

namespace
{
// How long one wait for a notification lasts: the thread's exit is noticed within it.
constexpr int waitMs = 250;
} // namespace

PostgresJobListener::PostgresJobListener (const juce::String& connectionUri, std::function<void()> callback)
    : juce::Thread ("job listener")
    , uri (connectionUri)
    , onJobs (std::move (callback))
{
    // Started last, once uri and onJobs are set.
    startThread();
}

PostgresJobListener::~PostgresJobListener()
{
    // A connection attempt in hand ends within its own time-out.
    stopThread (10000);
    // Runs after the thread has stopped, so the connection is not finished under it.
    disconnect();
}

bool PostgresJobListener::connect()
{
    connection = PostgresConnections::connect (uri);

    if (connection == nullptr || PQstatus (connection) != CONNECTION_OK)
    {
        disconnect();
        return false;
    }

    const auto listen = PQexec (connection, (juce::String ("LISTEN ") + channel).toRawUTF8());
    const auto ok = PQresultStatus (listen) == PGRES_COMMAND_OK;
    PQclear (listen);

    if (! ok)
        disconnect();

    return ok;
}

void PostgresJobListener::disconnect()
{
    PQfinish (connection);
    connection = nullptr;
}

void PostgresJobListener::run()
{
    int retryMs = 0;

    while (! threadShouldExit())
    {
        if (connection == nullptr)
        {
            if (! connect())
            {
                retryMs = PostgresConnections::nextRetryMs (retryMs);
                // Back-off between attempts: 250 ms doubling to 4000 ms.
                wait (retryMs);
                continue;
            }

            retryMs = 0;
            // Jobs may have come while nobody listened.
            onJobs();
        }

        pollfd socket { PQsocket (connection), POLLIN, 0 };

        if (::poll (&socket, 1, waitMs) <= 0)
            continue;

        // Readable input that cannot be consumed, or a connection no longer OK, means the
        // connection was lost; the next pass reconnects.
        if (PQconsumeInput (connection) == 0 || PQstatus (connection) != CONNECTION_OK)
        {
            disconnect();
            continue;
        }

        auto heard = false;

        // Every queued notification is freed, and a batch of any size triggers a single onJobs
        // call.
        while (auto* notification = PQnotifies (connection))
        {
            heard = true;
            PQfreemem (notification);
        }

        if (heard)
            onJobs();
    }
}
