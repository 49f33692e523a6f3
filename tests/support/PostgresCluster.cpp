/*
 * Runs a private PostgreSQL server for tests. The constructor picks the newest installed server
 * programs, initialises a data directory in a fresh temporary folder, takes a free loopback port
 * and starts the server; any failure is kept as text for problem() instead of being thrown. Every
 * server program goes through run, which wraps the command in runuser when the process is root.
 * start and stop reuse the same data directory and port, so clients find a restarted server where
 * they left it. freeze and thaw signal the postmaster and its direct children, query shells out to
 * psql with uri(), and the destructor stops the server before deleting the folder.
 */
#include "PostgresCluster.h"

#include <csignal>
#include <vector>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// A port nobody listens on now.
int freePort()
{
    // Binding to port 0 on loopback makes the kernel choose an unused port, which getsockname then
    // writes back into address; if bind or getsockname fails, the result stays 0.
    const auto socket = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    int port = 0;

    if (::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);

    ::close (socket);
    return port;
}

// The newest installed server's programs.
juce::File serverBinaries()
{
    juce::File newest;
    int newestVersion = 0;

    // getIntValue reads a folder name's leading digits, so "16" gives 16 and a name without digits
    // gives 0 and never wins; a folder counts only if it has bin/initdb. If none qualifies, newest
    // stays an empty File, which the constructor's isDirectory check turns into a failure.
    for (const auto& version : juce::File ("/usr/lib/postgresql").findChildFiles (juce::File::findDirectories, false))
        if (version.getFileName().getIntValue() > newestVersion && version.getChildFile ("bin/initdb").existsAsFile())
        {
            newestVersion = version.getFileName().getIntValue();
            newest = version.getChildFile ("bin");
        }

    return newest;
}
} // namespace

PostgresCluster::PostgresCluster()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("voxlet-pg-" + juce::Uuid().toString()))
    , binaries (serverBinaries())
{
    // Every early return leaves failure set and serverPort at 0; the destructor still runs stop
    // and deletes the folder.
    if (! binaries.isDirectory())
    {
        failure = "no PostgreSQL server installed (run scripts/setup)";
        return;
    }

    folder.createDirectory();

    // As root, initdb and pg_ctl run as the postgres user through run, so that user must own the
    // folder to create data and log inside it.
    if (getuid() == 0)
    {
        const auto* user = getpwnam ("postgres");

        if (user == nullptr || chown (folder.getFullPathName().toRawUTF8(), user->pw_uid, user->pw_gid) != 0)
        {
            failure = "cannot hand " + folder.getFullPathName() + " to the postgres user";
            return;
        }
    }

    bool ok = false;
    // --username=voxlet with trust authentication matches the user in uri(), so clients connect
    // without a password; --no-sync skips waiting for disk writes.
    const auto output = run ({ binary ("initdb").getFullPathName(), "-D", folder.getChildFile ("data").getFullPathName(), "--auth=trust", "--username=voxlet", "--encoding=UTF8", "--locale=C", "--no-sync" },
                             ok);

    if (! ok)
    {
        failure = "initdb failed: " + output;
        return;
    }

    // Chosen once here and kept in serverPort, so stop followed by start comes back on the same
    // port and uri() stays valid.
    serverPort = freePort();

    // pg_ctl's -l sends the server log to folder/log, so its text explains the failed start.
    if (! start())
        failure = "the server did not start: " + folder.getChildFile ("log").loadFileAsString();
}

PostgresCluster::~PostgresCluster()
{
    stop();
    folder.deleteRecursively();
}

juce::File PostgresCluster::binary (const juce::String& name) const { return binaries.getChildFile (name); }

// The four inserts go in reverse order, giving "runuser -u postgres -- <command>". ok ends false
// if the process cannot start, does not finish within 60 seconds, or exits non-zero; output is
// returned either way.
juce::String PostgresCluster::run (juce::StringArray command, bool& ok) const
{
    if (getuid() == 0)
    {
        command.insert (0, "--");
        command.insert (0, "postgres");
        command.insert (0, "-u");
        command.insert (0, "runuser");
    }

    juce::ChildProcess process;
    ok = process.start (command);
    const auto output = ok ? process.readAllProcessOutput() : juce::String();
    ok = ok && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
    return output;
}

bool PostgresCluster::start()
{
    bool ok = false;
    // -w with -t 30 waits up to 30 seconds for the server to accept connections. The -o text goes
    // to the server: its port, the Unix socket in the folder (-k), listening on loopback only, no
    // fsync, at most 50 connections. Only ok is used; pg_ctl's output is dropped.
    run ({ binary ("pg_ctl").getFullPathName(), "-D", folder.getChildFile ("data").getFullPathName(), "-l", folder.getChildFile ("log").getFullPathName(), "-w", "-t", "30", "-o", "-p " + juce::String (serverPort) + " -k " + folder.getFullPathName() + " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=50", "start" },
         ok);
    return ok;
}

bool PostgresCluster::stop()
{
    bool ok = false;
    // Immediate mode aborts the server without a clean shutdown, so the next start has to recover
    // the data directory as after a crash.
    run ({ binary ("pg_ctl").getFullPathName(), "-D", folder.getChildFile ("data").getFullPathName(), "-m", "immediate", "-w", "stop" }, ok);
    return ok;
}

bool PostgresCluster::signalEveryProcess (int signal) const
{
    // The postmaster's pid is the first line of postmaster.pid; its backends are its
    // children.
    const auto postmaster = folder.getChildFile ("data").getChildFile ("postmaster.pid").loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).getIntValue();

    // A missing pid file reads as an empty string, hence 0, and nothing is signalled.
    if (postmaster <= 0)
        return false;

    std::vector<int> pids { postmaster };

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        // "pid (name) state ppid ...": the name may hold spaces, the ")" closes it.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // A stat line reads "123 (postgres) S 100 ...": after the last ")" the text starts with a
        // space, so the tokens are an empty one, the state, then the parent pid, which is why
        // fields[2] is compared. Non-numeric /proc entries give pid 0 and are skipped; only direct
        // children of the postmaster are collected.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

        if (pid > 0 && fields.size() > 2 && fields[2].getIntValue() == postmaster)
            pids.push_back (pid);
    }

    // Returns false at the first pid that kill rejects, leaving the pids after it unsignalled.
    for (const auto pid : pids)
        if (::kill (pid, signal) != 0)
            return false;

    return true;
}

bool PostgresCluster::freeze() { return signalEveryProcess (SIGSTOP); }

bool PostgresCluster::thaw() { return signalEveryProcess (SIGCONT); }

// The user matches initdb's --username; postgres is the database initdb creates.
juce::String PostgresCluster::uri() const { return "postgresql://voxlet@127.0.0.1:" + juce::String (serverPort) + "/postgres"; }

juce::String PostgresCluster::query (const juce::String& sql) const
{
    juce::ChildProcess process;

    // Unlike the server programs, psql is found on PATH and runs as the current user over TCP. -X
    // skips any psqlrc, -q, -A and -t leave only bare rows, and ON_ERROR_STOP makes a failing
    // statement exit non-zero, which turns the result into an empty string.
    if (! process.start (juce::StringArray { "psql", uri(), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-c", sql }))
        return {};

    const auto output = process.readAllProcessOutput();
    // The wait's result is not checked; the exit code alone decides between the trimmed output and
    // empty.
    process.waitForProcessToFinish (30000);
    return process.getExitCode() == 0 ? output.trim() : juce::String();
}
