#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Watches the connections the service has accepted (the sockets of this process whose
// local port is the service's) and closes the ones that would hold a thread for ever:
// httplib times out each read, not a whole request, so a client sending a byte every two
// seconds kept its connection open indefinitely. A request must arrive whole, headers and
// body, within `requestSeconds` of its connection opening or of the last answer on it; and
// one client address may have at most `slowPerAddress` connections taking more than a
// second to send their request, the rest refused with 503 and Retry-After.
//
// httplib does not hand out the sockets it accepts, so they are found among the process's
// file descriptors by their local port, and followed by the client's address and port,
// which each request carries.
class ConnectionGuard
{
public:
    static constexpr double requestSeconds = 10.0;
    static constexpr int slowPerAddress = 64;
    static constexpr double slowAfterSeconds = 1.0;

    explicit ConnectionGuard (int port);
    ~ConnectionGuard();

    // A request from this client address and port has been read whole / answered.
    void requestRead (const std::string& address, int port);
    void answered (const std::string& address, int port);

    // Connections closed so far for taking too long, and refused for their address.
    int closedForTime() const { return timedOut; }
    int refusedForAddress() const { return refused; }

private:
    using Clock = std::chrono::steady_clock;

    struct Connection
    {
        std::string peer; // "address port"
        std::string address;
        Clock::time_point since; // when its current request began to arrive
        bool reading = true;
    };

    void watch();
    void check();

    const int port;
    std::mutex lock;
    std::condition_variable stop;
    bool stopping = false; // guarded by `lock`
    std::map<int, Connection> connections; // by descriptor, guarded by `lock`
    std::map<std::string, bool> phase; // peer -> reading, from the requests; guarded by `lock`
    std::atomic<int> timedOut { 0 }, refused { 0 };
    std::thread watcher;
};
