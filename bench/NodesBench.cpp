#include "support/PostgresCluster.h"
#include "support/ScoreBuilder.h"
#include "support/ServerProcess.h"

#include "JobUid.h"
#include "PostgresJobStore.h"
#include "score/ScoreJson.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace
{
// Eight quarter notes of one melody at a tempo of the job's own: no node finds a job's
// phrases cached (they are sung at another speed), while the syllables spoken for them
// are the same in every job, as they would be once a node has run for a while.
std::string eightNotes (int job)
{
    ScoreBuilder builder;
    builder.tempos ({ { 0, 90.0 + job * 0.25 } });
    const auto words = juce::String (juce::CharPointer_UTF8 ("我們都是追夢的人"));
    const int pitches[] = { 60, 62, 64, 65, 67, 65, 64, 62 };

    for (int i = 0; i < 8; ++i)
        builder.note (i * 480, i * 480 + 480, juce::String::charToString (words[i]), pitches[i]);

    return vocalRequestToJsonText (builder.request).toStdString();
}

// `count` voxlet-server processes with one worker each on one database.
struct Nodes
{
    Nodes (const PostgresCluster& cluster, int count)
    {
        for (int n = 0; n < count; ++n)
        {
            folders.push_back (juce::File::createTempFile ("node"));
            folders.back().createDirectory();
            processes.push_back (std::make_unique<ServerProcess> (std::vector<std::string> {
                "--port", "0", "--workers", "1", "--data-dir", folders.back().getFullPathName().toStdString(), "--store", cluster.uri().toStdString() }));
            clients.push_back (std::make_unique<httplib::Client> ("127.0.0.1", processes.back()->port()));
            clients.back()->set_read_timeout (30, 0);
        }
    }

    ~Nodes()
    {
        processes.clear();

        for (auto& folder : folders)
            folder.deleteRecursively();
    }

    // Sends the jobs to the first node, as a load balancer might, and waits until every
    // one is completed; seconds from the first request to the last completion (as the
    // jobs tell it: polls are few, so they take little of the machine from the nodes), or
    // -1 when one failed or took over a minute.
    double renderAll (int firstJob, int count)
    {
        const auto started = juce::Time::currentTimeMillis();
        std::vector<std::string> uids;

        for (int job = firstJob; job < firstJob + count; ++job)
        {
            const auto reply = clients[0]->Post ("/music/api/plugin/v1/vocal", eightNotes (job), "application/json");

            if (! reply || reply->status != 201)
                return -1.0;

            uids.push_back (juce::JSON::parse (juce::String (reply->body))["uid"].toString().toStdString());
        }

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        juce::int64 lastCompleted = 0;

        for (const auto& uid : uids)
            for (;;)
            {
                const auto reply = clients[0]->Get (("/music/api/plugin/v1/vocal/" + uid).c_str());
                const auto job = reply ? juce::JSON::parse (juce::String (reply->body)) : juce::var();

                if (job["status"] == "completed")
                {
                    lastCompleted = std::max (lastCompleted, juce::Time::fromISO8601 (job["updatedAt"].toString()).toMilliseconds());
                    break;
                }

                if (job["status"] == "error" || std::chrono::steady_clock::now() > deadline)
                    return -1.0;

                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }

        return (double) (lastCompleted - started) / 1000.0;
    }

    std::vector<juce::File> folders;
    std::vector<std::unique_ptr<ServerProcess>> processes;
    std::vector<std::unique_ptr<httplib::Client>> clients;
};

// Seconds for 20 jobs of eight notes on `nodes` nodes of one worker each, after a round to
// warm up: the median of eleven rounds, as one takes only a few tenths of a second. -1
// when a job failed.
double twentyJobsOn (int nodes)
{
    PostgresCluster cluster;

    if (! cluster.problem().isEmpty())
        return -1.0;

    Nodes running (cluster, nodes);

    // A round of its own first, which every node takes part in: voices loaded, syllables
    // spoken, the database's pages in memory.
    if (running.renderAll (1000, 20) < 0.0)
        return -1.0;

    std::vector<double> rounds;

    for (int round = 0; round < 11; ++round)
    {
        const auto seconds = running.renderAll (round * 20, 20);

        if (seconds < 0.0)
            return -1.0;

        rounds.push_back (seconds);
    }

    std::sort (rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// 20 jobs of eight notes on one node and on two, each with one worker, on this machine.
void twentyJobsOnOneNodeAndOnTwo (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto one = twentyJobsOn (1);
        const auto two = twentyJobsOn (2);

        if (one <= 0.0 || two <= 0.0)
        {
            state.SkipWithError ("a node or a job failed");
            return;
        }

        state.SetIterationTime (one + two);
        state.counters["one_node_s"] = one;
        state.counters["two_nodes_s"] = two;
        state.counters["two_to_one"] = two / one;
    }
}

// A throwaway database with a store on it and 10 000 jobs, pending or finished.
struct TenThousandJobs
{
    explicit TenThousandJobs (bool finished)
    {
        if (! cluster.problem().isEmpty())
            return;

        store = std::make_unique<PostgresJobStore> (cluster.uri());
        juce::String uid, claimedScore;

        for (int i = 0; i < 10000; ++i)
        {
            add();

            if (finished && store->claim (uid, claimedScore))
                store->finish (uid, "completed", {}, 500000);
        }
    }

    // False, with the benchmark skipped, when there is no database.
    bool ready (benchmark::State& state) const
    {
        if (store == nullptr)
            state.SkipWithError (cluster.problem().toRawUTF8());

        return store != nullptr;
    }

    void add() { store->add (JobUid::make(), score, 20000, job); }

    PostgresCluster cluster;
    std::unique_ptr<PostgresJobStore> store;
    const juce::String score { eightNotes (0) };
    StoredJob job;
};

// One claim from a queue of 10 000 pending jobs; a new job is added after each claim
// (not timed), so the queue stays that long.
void claimFromTenThousandPending (benchmark::State& state)
{
    TenThousandJobs jobs (false);

    if (! jobs.ready (state))
        return;

    juce::String uid, score;

    for (auto _ : state)
    {
        if (! jobs.store->claim (uid, score))
        {
            state.SkipWithError ("nothing to claim");
            return;
        }

        state.PauseTiming();
        jobs.add();
        state.ResumeTiming();
    }

    state.counters["pending"] = (double) jobs.store->counts().value_or (JobStore::Counts {}).pending;
}

// Making room for one more WAV among 10 000 finished jobs well under the storage limit,
// as every render does.
void makeRoomAmongTenThousandFinished (benchmark::State& state)
{
    TenThousandJobs jobs (true);

    if (! jobs.ready (state))
        return;

    for (auto _ : state)
        if (! jobs.store->makeRoom (500000, (juce::int64) 20000 * 500000).isEmpty())
            state.SkipWithError ("a job was removed");
}

BENCHMARK (twentyJobsOnOneNodeAndOnTwo)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (claimFromTenThousandPending)->Iterations (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (makeRoomAmongTenThousandFinished)->Iterations (200)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
