/*
 * Benchmarks that start the vocal service in-process on a loopback port and measure it over HTTP:
 * 50 clients polling one job at once, a new request answered while 64 idle connections are held
 * open, and a 2000-word readings request. Each benchmark builds its own RunningService, which
 * creates one job for the polling test to read. Its destructor stops the service before removing
 * the data folder. Polling times are reduced to percentiles and reported as benchmark counters.
 */
#include "score/ScoreJson.h"
#include "VocalService.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// A service on a free loopback port with its own data folder, and one job to poll.
struct RunningService
{
    RunningService()
    {
        ServiceOptions options;
        // Port 0 lets the service take a free port; every client reads the real one back through
        // port().
        options.port = 0;
        options.dataDir = folder;
        options.workers = 1;
        service = std::make_unique<VocalService> (options);
        service->start();

        createVocalRequest score;
        score.instruments.getReference (0).notes.add ({ 0, 480, juce::String (juce::CharPointer_UTF8 ("啊")), 60 });
        httplib::Client client ("127.0.0.1", service->port());
        // One single-note score is posted so that a job exists; the uid in the reply is what the
        // polling clients ask for.
        const auto created = client.Post ("/music/api/plugin/v1/vocal", vocalRequestToJsonText (score).toStdString(), "application/json");
        uid = juce::JSON::parse (juce::String (created->body))["uid"].toString().toStdString();
    }

    ~RunningService()
    {
        // The service goes first so that nothing still uses the data folder when it is deleted.
        service = nullptr;
        folder.deleteRecursively();
    }

    // Declared before the service, so it is already set when the constructor puts it in the
    // options.
    juce::File folder = juce::File::createTempFile ("service");
    std::unique_ptr<VocalService> service;
    std::string uid;
};

double percentile (std::vector<double> values, double share)
{
    std::sort (values.begin(), values.end());
    // Sorts a copy and takes the entry at share × count, capped at the last one: with 1500
    // answers, 0.5 picks index 750, and an empty list gives 0.
    return values.empty() ? 0.0 : values[std::min (values.size() - 1, (size_t) (share * (double) values.size()))];
}

// 50 clients, each on its own kept-alive connection, polling one job once a second for
// 30 s: the answers' 99th percentile.
void servicePolledByFiftyClients (benchmark::State& state)
{
    for (auto _ : state)
    {
        RunningService running;
        std::mutex lock;
        std::vector<double> answers;
        std::vector<std::thread> clients;

        for (int c = 0; c < 50; ++c)
            clients.emplace_back ([&, c] {
                httplib::Client client ("127.0.0.1", running.service->port());
                client.set_keep_alive (true);
                // Starts are spread 20 ms apart across the first second, so the 50 polls do not
                // all land at once.
                std::this_thread::sleep_for (std::chrono::milliseconds (c * 20));

                for (int poll = 0; poll < 30; ++poll)
                {
                    const auto start = std::chrono::steady_clock::now();
                    const auto reply = client.Get (("/music/api/plugin/v1/vocal/" + running.uid).c_str());
                    const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

                    {
                        const std::lock_guard<std::mutex> hold (lock);
                        // A failed or non-200 reply is recorded as 1e9 ms, so it sorts to the top
                        // and shows in the 99th percentile.
                        answers.push_back (reply && reply->status == 200 ? ms : 1.0e9);
                    }

                    // Sleeping until one second after the poll began keeps the once-a-second
                    // rhythm, however long the answer took.
                    std::this_thread::sleep_until (start + std::chrono::seconds (1));
                }
            });

        for (auto& client : clients)
            client.join();

        state.counters["p50_ms"] = percentile (answers, 0.5);
        state.counters["p99_ms"] = percentile (answers, 0.99);
    }
}

// A new request while 64 idle connections are open: the time to its answer.
void serviceWithSixtyFourIdleConnections (benchmark::State& state)
{
    RunningService running;
    std::vector<int> sockets;

    for (int i = 0; i < 64; ++i)
    {
        const auto s = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((std::uint16_t) running.service->port());
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::connect (s, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        sockets.push_back (s);
    }

    // The pause gives the service time to accept the 64 connections, which then send nothing,
    // before any request is timed.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    for (auto _ : state)
    {
        // A new client each round, so the timed request includes opening its own connection next
        // to the idle ones.
        httplib::Client client ("127.0.0.1", running.service->port());
        benchmark::DoNotOptimize (client.Get ("/music/api/plugin/v1/verification/0.11.2"));
    }

    for (const auto s : sockets)
        ::close (s);
}

// The readings of a 2000-note song, asked over a kept-alive connection as the editor asks:
// the whole answer, from the request to the parsed choices.
void readingsOfATwoThousandNoteSong (benchmark::State& state)
{
    RunningService running;
    const auto lyrics = juce::String (juce::CharPointer_UTF8 ("我們一起去銀行看看他還了錢沒有大家都說這一行很長"));
    juce::Array<juce::var> words;

    for (int i = 0; i < 2000; ++i)
        words.add (juce::String::charToString (lyrics[i % lyrics.length()]));

    auto* body = new juce::DynamicObject();
    body->setProperty ("words", words);
    // Built once, outside the loop, so only the round trip and the parsing of the answer are
    // timed.
    const auto text = juce::JSON::toString (juce::var (body), true).toStdString();
    httplib::Client client ("127.0.0.1", running.service->port());

    for (auto _ : state)
    {
        const auto answer = client.Post ("/music/api/plugin/v1/readings", text, "application/json");
        benchmark::DoNotOptimize (juce::JSON::parse (juce::String::fromUTF8 (answer->body.data(), (int) answer->body.size())));
    }
}

BENCHMARK (readingsOfATwoThousandNoteSong)->Unit (benchmark::kMillisecond)->UseRealTime();
// One iteration is enough: a run already lasts about 31 seconds, 30 polls a second apart after
// starts staggered up to 980 ms.
BENCHMARK (servicePolledByFiftyClients)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (serviceWithSixtyFourIdleConnections)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (50);
} // namespace
