#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Hostile clients against the real service over loopback: requests sent a byte at a time
// may not hold a connection for ever, nor many of them hold up everyone else, nor leave the
// service's threads behind; bodies made to be expensive to parse may not take its memory.
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start) { return std::chrono::duration<double> (Clock::now() - start).count(); }

int connectTo (int port)
{
    const auto socket = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (socket < 0 || ::connect (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
    {
        if (socket >= 0)
            ::close (socket);

        return -1;
    }

    return socket;
}

// A request begun and never finished: its headers go on one line at a time.
constexpr const char* requestStart = "GET /music/api/plugin/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n";

void send (int socket, const std::string& text) { [[maybe_unused]] const auto sent = ::send (socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

// What the service has sent, and whether it has closed the connection.
struct Received
{
    std::string text;
    bool closed = false;
};

void receive (int socket, Received& into)
{
    char buffer[4096];

    for (;;)
    {
        const auto got = ::recv (socket, buffer, sizeof (buffer), MSG_DONTWAIT);

        if (got > 0)
        {
            into.text.append (buffer, (size_t) got);
            continue;
        }

        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            into.closed = true;

        return;
    }
}

// A figure of /proc/PID/status ("Threads", "VmRSS", "VmHWM", the last two in kB).
long statusOf (pid_t pid, const std::string& name)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind (name + ":", 0) == 0)
            return std::atol (line.c_str() + name.size() + 1);

    return -1;
}

int threadsOf (pid_t pid) { return (int) statusOf (pid, "Threads"); }
} // namespace

TEST (ServiceUnderLoad, ARequestSentALineEveryTwoSecondsIsCutOffAfterTenSeconds)
{
    TemporaryFolder folder;
    ServerProcess server ({ "--port", "0", "--data-dir", folder.get().getFullPathName().toStdString() });
    const auto port = server.port();
    ASSERT_GT (port, 0);

    const auto socket = connectTo (port);
    ASSERT_GE (socket, 0);
    const auto start = Clock::now();
    send (socket, requestStart);
    Received received;

    // Each line well within the service's 3 s between reads.
    for (int line = 0; ! received.closed && secondsSince (start) < 16.0; ++line)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

        if (line % 20 == 19)
            send (socket, "X-Slow: " + std::to_string (line) + "\r\n");

        receive (socket, received);
    }

    const auto closedAfter = secondsSince (start);
    ::close (socket);
    EXPECT_TRUE (received.closed);
    EXPECT_GE (closedAfter, 9.5);
    EXPECT_LE (closedAfter, 12.0);
}

TEST (ServiceUnderLoad, AThousandTricklingConnectionsHoldUpNoOneAndLeaveNoThreadsBehind)
{
    TemporaryFolder folder;
    ServerProcess server ({ "--port", "0", "--data-dir", folder.get().getFullPathName().toStdString() });
    const auto port = server.port();
    ASSERT_GT (port, 0);

    constexpr int count = 1040;
    std::vector<int> sockets;

    for (int i = 0; i < count; ++i)
        if (const auto socket = connectTo (port); socket >= 0)
        {
            send (socket, requestStart);
            sockets.push_back (socket);
        }

    ASSERT_EQ ((int) sockets.size(), count);

    // A header line to each every two seconds.
    std::atomic<bool> trickling { true };
    std::thread trickle ([&] {
        for (int round = 0; trickling; ++round)
        {
            for (const auto socket : sockets)
                send (socket, "X-Slow: " + std::to_string (round) + "\r\n");

            for (int wait = 0; wait < 20 && trickling; ++wait)
                std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (2500));

    httplib::Client client ("127.0.0.1", port);
    client.set_connection_timeout (5, 0);
    client.set_read_timeout (5, 0);
    const auto asked = Clock::now();
    const auto health = client.Get ("/music/api/plugin/v1/health");
    const auto answeredIn = secondsSince (asked);
    ASSERT_TRUE (health);
    EXPECT_EQ (health->status, 200);
    EXPECT_LE (answeredIn, 0.5);

    // All but the address's share of slow connections were refused, saying why.
    int refused = 0;
    std::string refusal;

    for (const auto socket : sockets)
    {
        Received received;
        receive (socket, received);

        if (received.text.rfind ("HTTP/1.1 503", 0) == 0)
        {
            ++refused;
            refusal = received.text;
        }
    }

    EXPECT_GE (refused, count - 100);
    EXPECT_NE (refusal.find ("Retry-After: 5"), std::string::npos) << refusal;
    EXPECT_NE (refusal.find ("50303"), std::string::npos) << refusal;

    trickling = false;
    trickle.join();

    for (const auto socket : sockets)
        ::close (socket);

    const auto closed = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (10));
    const auto threads = threadsOf (server.processId());
    std::cout << "threads 10 s after the connections closed: " << threads << std::endl;
    EXPECT_GT (threads, 0);
    EXPECT_LE (threads, 60);
    EXPECT_TRUE (server.isRunning());
    EXPECT_GE (secondsSince (closed), 10.0);
}

// 24 bodies of 4 MiB sent at once, each an object holding a million empty objects (some
// 90 MB each once parsed): refused before they are parsed, the service's memory stays
// small, and what it took goes back to the system.
TEST (ServiceUnderLoad, BodiesMadeToBeExpensiveToParseDoNotTakeTheMemory)
{
    TemporaryFolder folder;
    ServerProcess server ({ "--port", "0", "--data-dir", folder.get().getFullPathName().toStdString() });
    const auto port = server.port();
    ASSERT_GT (port, 0);

    std::string junk = "{\"a\":[";

    while (junk.size() + 8 < 4 * 1024 * 1024)
        junk += "{},";

    junk += "{}]}";
    std::vector<int> statuses (24, 0);
    std::vector<std::thread> senders;

    for (size_t i = 0; i < statuses.size(); ++i)
        senders.emplace_back ([&, i] {
            httplib::Client client ("127.0.0.1", port);
            client.set_read_timeout (60, 0);
            client.set_write_timeout (60, 0);

            if (const auto reply = client.Post ("/music/api/plugin/v1/vocal", junk, "application/json"))
                statuses[i] = reply->status;
        });

    for (auto& sender : senders)
        sender.join();

    for (const auto status : statuses)
        EXPECT_EQ (status, 400);

    const auto peakMb = statusOf (server.processId(), "VmHWM") / 1024;
    std::cout << "peak resident memory: " << peakMb << " MB" << std::endl;
    EXPECT_LE (peakMb, 400);

    long residentMb = 0;

    for (int waited = 0; waited <= 10000; waited += 250)
    {
        residentMb = statusOf (server.processId(), "VmRSS") / 1024;

        if (residentMb <= 150)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }

    EXPECT_LE (residentMb, 150);

    // A score of the note limit is within the budget.
    std::string score = R"({"voice":{"model":"zh_tw_male_2"},"metadata":{"ticksPerBeat":480,"numberOfBars":1,"tempoChanges":[{"time":0,"tempo":120}],"timeSignatureChanges":[{"time":0,"numerator":4,"denominator":4}]},"instruments":[{"program":"vocal_leadsheet","notes":[)";

    for (int i = 0; i < 10000; ++i)
        score += (i > 0 ? "," : "") + std::string (R"({"start":)") + std::to_string (i * 10) + R"(,"end":)" + std::to_string (i * 10 + 5)
                 + R"(,"word":"","pitch":60,"breathiness":0.5,"tension":0.5,"gender":0.5})";

    score += R"(],"controlChanges":[]}],"audioConfig":{"encoding":"WAV","sampleRate":"44.1K"}})";
    httplib::Client client ("127.0.0.1", port);
    const auto accepted = client.Post ("/music/api/plugin/v1/vocal", score, "application/json");
    ASSERT_TRUE (accepted);
    EXPECT_EQ (accepted->status, 201) << accepted->body;
}
