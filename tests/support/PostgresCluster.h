#pragma once

#include <juce_core/juce_core.h>

// A throwaway PostgreSQL cluster of its own: initdb into a temporary folder, the server on
// a free loopback port (and a socket in that folder), stopped and removed at the end. The
// server refuses to run as root, so when the tests do, it runs as the "postgres" user the
// Debian package creates.
class PostgresCluster
{
public:
    PostgresCluster();
    ~PostgresCluster();

    // Empty when the server runs, otherwise why not.
    juce::String problem() const { return failure; }

    // "postgresql://voxlet@127.0.0.1:PORT/postgres": trusted, no password.
    juce::String uri() const;

    // Stops the server at once (as a crash would) and starts it again, on the same port.
    bool stop();
    bool start();

    // Stops every process of the server where it stands (SIGSTOP) and lets them go on
    // (SIGCONT): a database that stops answering, its connections still open.
    bool freeze();
    bool thaw();

    // Runs SQL through psql; what it printed (unaligned, tuples only), or empty.
    juce::String query (const juce::String& sql) const;

    int port() const { return serverPort; }

private:
    juce::String run (juce::StringArray command, bool& ok) const;
    bool signalEveryProcess (int signal) const;
    juce::File binary (const juce::String& name) const;

    juce::File folder, binaries;
    int serverPort = 0;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (PostgresCluster)
};
