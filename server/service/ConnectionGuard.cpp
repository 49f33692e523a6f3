/*
 * Closes accepted connections whose request takes too long to arrive, and refuses the newest of an
 * address's slow ones. A watcher thread runs check() every 200 ms. check() finds this process's
 * sockets on the watched local port through /proc/self/fd and matches each to the state that
 * requestRead() and answered() recorded under the key "address port". It then shuts the chosen
 * descriptors down outside the lock. `lock` guards `connections`, `phase` and `stopping`, which
 * the request threads and the watcher share.
 */
#include "ConnectionGuard.h"

#include "score/ScoreJson.h"
#include "ServiceErrors.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Time between two scans, so a request over its limit is noticed up to this much late: a 10 s
// limit closes a connection within about 10.2 s.
constexpr auto checkEvery = std::chrono::milliseconds (200);

// What a connection refused for its address is told before it is closed.
const std::string& refusal()
{
    // Built once, on first use, and reused by every refusal; the language makes this
    // initialisation run once even across threads.
    static const auto response = [] {
        const auto body = errorResultToJsonText (ServiceErrors::make (ServiceErrors::slowConnections, "too many connections from this address are sending slowly"))
                              .toStdString();
        // Content-Length is the byte size of the UTF-8 body, which std::string::size gives.
        return "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nConnection: close\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
               + std::to_string (body.size()) + "\r\n\r\n" + body;
    }();

    return response;
}

// "address port" of a socket's far end, and its local port, or false when it is no
// connected IP socket.
bool endsOf (int descriptor, std::string& address, std::string& peer, int& localPort)
{
    sockaddr_storage local {}, remote {};
    socklen_t localLength = sizeof (local), remoteLength = sizeof (remote);

    // Both names are needed: the local one gives the port that picks out the service's sockets,
    // and the remote one gives the peer key. Either call fails on a descriptor that is no
    // connected socket, such as a listening socket, which has no peer.
    if (getsockname (descriptor, reinterpret_cast<sockaddr*> (&local), &localLength) != 0
        || getpeername (descriptor, reinterpret_cast<sockaddr*> (&remote), &remoteLength) != 0)
        return false;

    char text[INET6_ADDRSTRLEN] {};
    int remotePort = 0;

    // Both ends must be of one family, so Unix sockets and mixed families are left out. The peer
    // text built below must match the key that requestRead() and answered() build from their
    // address and port.
    if (local.ss_family == AF_INET && remote.ss_family == AF_INET)
    {
        localPort = ntohs (reinterpret_cast<sockaddr_in*> (&local)->sin_port);
        const auto* r = reinterpret_cast<sockaddr_in*> (&remote);
        inet_ntop (AF_INET, &r->sin_addr, text, sizeof (text));
        remotePort = ntohs (r->sin_port);
    }
    else if (local.ss_family == AF_INET6 && remote.ss_family == AF_INET6)
    {
        localPort = ntohs (reinterpret_cast<sockaddr_in6*> (&local)->sin6_port);
        const auto* r = reinterpret_cast<sockaddr_in6*> (&remote);
        inet_ntop (AF_INET6, &r->sin6_addr, text, sizeof (text));
        remotePort = ntohs (r->sin6_port);
    }
    else
    {
        return false;
    }

    address = text;
    peer = address + " " + std::to_string (remotePort);
    return true;
}
} // namespace

// The thread starts in the initialiser list, so it relies on `watcher` being declared after every
// member that watch() and check() use, which are then constructed first.
ConnectionGuard::ConnectionGuard (int portToWatch)
    : port (portToWatch)
    , watcher ([this] { watch(); })
{
}

ConnectionGuard::~ConnectionGuard()
{
    {
        // Set under the lock so the watcher's wait predicate cannot read it just before the change
        // and then sleep through the notify.
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }

    stop.notify_all();
    // Joined before the members are destroyed, since the watcher's check() uses them.
    watcher.join();
}

void ConnectionGuard::requestRead (const std::string& address, int clientPort)
{
    const std::lock_guard<std::mutex> hold (lock);
    // false marks the peer as no longer reading: its request arrived whole and is being answered,
    // so its time stops counting.
    phase[address + " " + std::to_string (clientPort)] = false;
}

void ConnectionGuard::answered (const std::string& address, int clientPort)
{
    const std::lock_guard<std::mutex> hold (lock);
    // true marks the peer as reading its next request; check() restarts its clock on the first
    // scan that sees this.
    phase[address + " " + std::to_string (clientPort)] = true;
}

void ConnectionGuard::watch()
{
    std::unique_lock<std::mutex> hold (lock);

    // wait_for returns true only once `stopping` is set. On each timeout, check() runs with the
    // lock released, because it takes the same non-recursive lock and request threads must not
    // wait through a whole scan.
    while (! stop.wait_for (hold, checkEvery, [this] { return stopping; }))
    {
        hold.unlock();
        check();
        hold.lock();
    }
}

void ConnectionGuard::check()
{
    const auto now = Clock::now();

    // The connections open now, each with when its request began: the process's open
    // descriptors are listed in /proc/self/fd.
    std::map<int, Connection> open;
    std::vector<int> descriptors;

    // Only names starting with a digit are descriptor numbers, so "." and ".." are skipped.
    if (auto* folder = opendir ("/proc/self/fd"))
    {
        while (const auto* entry = readdir (folder))
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                descriptors.push_back (std::atoi (entry->d_name));

        closedir (folder);
    }

    for (const auto descriptor : descriptors)
    {
        struct stat info
        {
        };

        std::string address, peer;
        int localPort = 0;

        // Only sockets whose local port is the watched one are kept. Each starts as reading from
        // now, and the known state replaces this below.
        if (fstat (descriptor, &info) != 0 || ! S_ISSOCK (info.st_mode) || ! endsOf (descriptor, address, peer, localPort) || localPort != port)
            continue;

        open[descriptor] = { peer, address, now, true };
    }

    std::vector<int> tooLong;
    std::map<std::string, std::vector<std::pair<Clock::time_point, int>>> slow;

    {
        const std::lock_guard<std::mutex> hold (lock);

        for (auto& [descriptor, connection] : open)
        {
            const auto known = connections.find (descriptor);

            // The same descriptor with the same peer is the same connection and keeps its state. A
            // descriptor number reused by a new client keeps the fresh state.
            if (known != connections.end() && known->second.peer == connection.peer)
                connection = known->second;

            // What the requests said since: read whole (answering) or answered (reading the
            // next one, from now).
            if (const auto said = phase.find (connection.peer); said != phase.end())
            {
                // Example: a peer that answered and is first seen reading again at a scan at 3.2 s
                // gets since = 3.2 s. A connection already reading keeps its earlier start.
                if (said->second && ! connection.reading)
                    connection.since = now;

                connection.reading = said->second;
            }

            const auto reading = std::chrono::duration<double> (now - connection.since).count();

            // With requestSeconds 10 and slowAfterSeconds 1, 0.5 s of reading passes, 4 s counts
            // as slow for its address and 11 s is shut down. A connection being answered is
            // neither.
            if (connection.reading && reading > requestSeconds)
                tooLong.push_back (descriptor);
            else if (connection.reading && reading > slowAfterSeconds)
                slow[connection.address].push_back ({ connection.since, descriptor });
        }

        // Replaced whole, so descriptors no longer open are forgotten.
        connections = open;

        // Drops phase entries whose peer has no open connection, so the map does not grow with
        // every client ever seen.
        for (auto p = phase.begin(); p != phase.end();)
        {
            const auto live = std::any_of (open.begin(), open.end(), [&] (const auto& c) { return c.second.peer == p->first; });
            p = live ? std::next (p) : phase.erase (p);
        }
    }

    // Done outside the lock. shutdown ends both directions without closing the descriptor, so its
    // number is not released here.
    for (const auto descriptor : tooLong)
    {
        ::shutdown (descriptor, SHUT_RDWR);
        ++timedOut;
    }

    // The newest of an address's slow connections beyond its share are refused.
    for (auto& [address, list] : slow)
    {
        if ((int) list.size() <= slowPerAddress)
            continue;

        // Pairs sort by start time, then by descriptor, so the oldest slowPerAddress stay.
        // Example: 66 slow connections from one address keep the 64 that started first and refuse
        // the 2 newest.
        std::sort (list.begin(), list.end());

        for (auto i = (size_t) slowPerAddress; i < list.size(); ++i)
        {
            // MSG_DONTWAIT keeps a full send buffer from blocking the watcher, and MSG_NOSIGNAL
            // keeps a vanished peer from raising SIGPIPE. The count written is ignored because the
            // socket is shut down next.
            [[maybe_unused]] const auto written = ::send (list[i].second, refusal().data(), refusal().size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown (list[i].second, SHUT_RDWR);
            ++refused;
        }
    }
}
