#include "support/PostgresCluster.h"
#include "support/TemporaryFolder.h"

#include "JobUid.h"
#include "score/ScoreConstants.h"
#include "PostgresJobStore.h"
#include "SqliteJobStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
juce::String statusOf (JobStore& in, const juce::String& uid)
{
    const auto job = in.find (uid);
    return job ? job->status : juce::String ("gone");
}

// The same cases against each store: SQLite in a folder, PostgreSQL in a cluster of its own.
struct JobStoreTest : public testing::TestWithParam<const char*>
{
    void SetUp() override
    {
        if (postgres())
        {
            cluster = std::make_unique<PostgresCluster>();
            ASSERT_TRUE (cluster->problem().isEmpty()) << cluster->problem();
        }
    }

    bool postgres() const { return juce::String (GetParam()) == "postgresql"; }

    // Another process's store on the same jobs.
    std::unique_ptr<JobStore> open()
    {
        std::unique_ptr<JobStore> store;

        if (postgres())
            store = std::make_unique<PostgresJobStore> (cluster->uri());
        else
            store = std::make_unique<SqliteJobStore> (data.get().getChildFile ("jobs.sqlite3"));

        EXPECT_TRUE (store->problem().isEmpty()) << store->problem();
        return store;
    }

    juce::String addJob (JobStore& to)
    {
        StoredJob job;
        const auto uid = JobUid::make();
        EXPECT_EQ (to.add (uid, "{}", 100, job), JobStore::Added::added);
        return uid;
    }

    // Runs SQL on the jobs as another process would; the first column of the first row.
    juce::String elsewhere (const juce::String& sql)
    {
        if (postgres())
            return cluster->query (sql);

        sqlite3* other = nullptr;
        sqlite3_stmt* statement = nullptr;
        sqlite3_open (data.get().getChildFile ("jobs.sqlite3").getFullPathName().toRawUTF8(), &other);
        juce::String first;

        if (sqlite3_prepare_v2 (other, sql.toRawUTF8(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step (statement) == SQLITE_ROW)
            first = juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0))));

        sqlite3_finalize (statement);
        sqlite3_close (other);
        return first;
    }

    TemporaryFolder data;
    std::unique_ptr<PostgresCluster> cluster;
};
} // namespace

// Two stores on one database, as two processes: while one puts a job with an expired lease
// back, another claims it in that very moment; the claim must win or never happen, the
// job must not be reset under a live owner.
TEST_P (JobStoreTest, AJobPutBackIsNeverTakenFromAnOwnerThatClaimedItMeanwhile)
{
    auto first = open(), second = open();
    const auto uid = addJob (*first);
    juce::String claimed, score;
    ASSERT_TRUE (first->claim (claimed, score));

    // The first owner's lease runs out.
    elsewhere ("UPDATE jobs SET lease = 1");

    auto claimedElsewhere = false;
    second->afterAbandonedRead = [&] {
        claimedElsewhere = elsewhere ("UPDATE jobs SET owner = 777, lease = 99999999999999 WHERE uid = '" + uid + "' RETURNING 1") == "1";
    };
    second->requeueAbandoned();

    if (claimedElsewhere)
    {
        EXPECT_EQ (elsewhere ("SELECT owner FROM jobs"), "777");
        EXPECT_EQ (statusOf (*second, uid), "ongoing");
    }
    else
    {
        EXPECT_EQ (statusOf (*second, uid), "pending");
    }
}

// A job whose render ended but whose end could not be stored is renewed no more: once its
// lease has run out the store that claimed it puts it back as any other would.
TEST_P (JobStoreTest, AnOwnJobWhoseLeaseRanOutIsPutBack)
{
    auto store = open();
    const auto uid = addJob (*store);
    juce::String claimed, score;
    ASSERT_TRUE (store->claim (claimed, score));

    EXPECT_EQ (store->requeueAbandoned(), 0);
    EXPECT_EQ (statusOf (*store, uid), "ongoing");

    elsewhere ("UPDATE jobs SET lease = 1");
    EXPECT_EQ (store->requeueAbandoned(), 1);
    EXPECT_EQ (statusOf (*store, uid), "pending");
}

TEST_P (JobStoreTest, CancelEndsLiveJobsOnlyAndTheirRenderLearnsOfIt)
{
    auto store = open();
    const auto pending = addJob (*store);
    const auto rendering = addJob (*store);
    juce::String claimed, score;
    ASSERT_TRUE (store->claim (claimed, score));
    ASSERT_EQ (claimed, pending);
    ASSERT_TRUE (store->claim (claimed, score));
    ASSERT_TRUE (store->isStillClaimed (rendering));

    EXPECT_EQ (store->cancel (pending), JobStore::Cancelled::cancelled);
    EXPECT_EQ (store->cancel (rendering), JobStore::Cancelled::cancelled);
    EXPECT_EQ (store->cancel (JobUid::make()), JobStore::Cancelled::unknown);

    EXPECT_FALSE (store->isStillClaimed (rendering));
    const auto job = store->find (rendering);
    EXPECT_EQ (job->status, kStatusError);
    EXPECT_EQ (job->message, "cancelled");

    // The render that ends afterwards does not bring it back.
    EXPECT_FALSE (store->finish (rendering, kStatusCompleted, {}, 1000));
    EXPECT_EQ (statusOf (*store, rendering), kStatusError);

    // A finished job stays finished.
    const auto done = addJob (*store);
    ASSERT_TRUE (store->claim (claimed, score));
    ASSERT_TRUE (store->finish (done, kStatusCompleted, {}, 10));
    EXPECT_EQ (store->cancel (done), JobStore::Cancelled::finished);
    EXPECT_EQ (statusOf (*store, done), kStatusCompleted);
}

TEST_P (JobStoreTest, JobsNobodyPollsAreCancelledAndOnlyLiveJobsFillTheQueue)
{
    auto store = open();
    const auto forgotten = addJob (*store);
    const auto watched = addJob (*store);
    juce::Thread::sleep (300);
    store->poll (watched);

    // Unseen for 150 ms: the one not polled since it was added 300 ms ago.
    EXPECT_EQ (store->cancelUnseen (150), 1);
    EXPECT_EQ (statusOf (*store, forgotten), kStatusError);
    EXPECT_EQ (statusOf (*store, watched), "pending");

    // One live job in a queue of two: one more fits, the cancelled one takes no place.
    StoredJob job;
    EXPECT_EQ (store->add (JobUid::make(), "{}", 2, job), JobStore::Added::added);
    EXPECT_EQ (store->add (JobUid::make(), "{}", 2, job), JobStore::Added::full);

    const auto counts = store->counts();
    ASSERT_TRUE (counts);
    EXPECT_EQ (counts->pending, 2);
    EXPECT_EQ (counts->rendering, 0);
}

TEST_P (JobStoreTest, FinishedJobsGoAfterTheirTimeOrOldestFirstBeyondTheStorageLimit)
{
    auto store = open();
    juce::StringArray finished;
    juce::String claimed, score;

    for (int i = 0; i < 4; ++i)
    {
        finished.add (addJob (*store));
        ASSERT_TRUE (store->claim (claimed, score));
        ASSERT_TRUE (store->finish (claimed, kStatusCompleted, {}, 100));
        juce::Thread::sleep (5);
    }

    const auto live = addJob (*store);

    // 400 bytes kept, room for 250 more in 500: the two oldest go.
    EXPECT_EQ (store->makeRoom (250, 500), juce::StringArray (finished[0], finished[1]));
    EXPECT_EQ (statusOf (*store, finished[0]), "gone");
    EXPECT_EQ (statusOf (*store, finished[2]), kStatusCompleted);

    // Past their time: every finished one, never a live one.
    EXPECT_EQ (store->removeFinished (60 * 1000), juce::StringArray());
    EXPECT_EQ (store->removeFinished (-1), juce::StringArray (finished[2], finished[3]));
    EXPECT_EQ (statusOf (*store, live), "pending");
}

// Stores claiming side by side, as render threads of several nodes: every job is claimed
// exactly once, the oldest first.
TEST_P (JobStoreTest, StoresClaimingTogetherNeverGetTheSameJob)
{
    std::vector<std::unique_ptr<JobStore>> stores;
    for (int i = 0; i < 4; ++i)
        stores.push_back (open());

    juce::StringArray added;
    for (int i = 0; i < 40; ++i)
        added.add (addJob (*stores[0]));

    std::mutex lock;
    std::vector<juce::String> claimed;
    std::vector<std::thread> threads;

    for (auto& store : stores)
        threads.emplace_back ([&, s = store.get()] {
            juce::String uid, score;
            while (s->claim (uid, score))
            {
                const std::lock_guard<std::mutex> hold (lock);
                claimed.push_back (uid);
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (claimed.size(), 40u);
    EXPECT_EQ (std::set<juce::String> (claimed.begin(), claimed.end()).size(), 40u);

    const auto counts = stores[1]->counts();
    ASSERT_TRUE (counts);
    EXPECT_EQ (counts->rendering, 40);
}

INSTANTIATE_TEST_SUITE_P (Stores, JobStoreTest, testing::Values ("sqlite", "postgresql"), [] (const auto& store) { return std::string (store.param); });

// What only the PostgreSQL store does: keep the WAVs, and live through a database restart.
struct PostgresStoreTest : public testing::Test
{
    PostgresCluster cluster;
};

// A WAV sent a slice at a time, one statement a slice: a node removing old jobs between two
// slices, for their age or to make room, must leave it whole until its last slice has gone.
TEST_F (PostgresStoreTest, AWavBeingSentIsNotRemovedBetweenItsSlices)
{
    ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem();
    PostgresJobStore sending (cluster.uri()), other (cluster.uri());
    StoredJob job;
    const auto uid = JobUid::make();
    ASSERT_EQ (sending.add (uid, "{}", 8, job), JobStore::Added::added);
    juce::String claimed, score;
    ASSERT_TRUE (sending.claim (claimed, score));
    juce::MemoryBlock wav;

    for (int i = 0; i < 200000; ++i)
        wav.append (&i, 1);

    ASSERT_TRUE (sending.finishWithWav (uid, wav));
    std::string whole, slice;
    ASSERT_TRUE (sending.readWav (uid, 0, 65536, slice));
    whole += slice;

    EXPECT_TRUE (other.removeFinished (-1).isEmpty());
    EXPECT_TRUE (other.makeRoom (1000000, 1000).isEmpty());

    for (juce::int64 offset = 65536; offset < 200000; offset += 65536)
    {
        ASSERT_TRUE (sending.readWav (uid, offset, 65536, slice)) << offset;
        whole += slice;
    }

    EXPECT_EQ (whole, std::string (static_cast<const char*> (wav.getData()), wav.getSize()));

    // Once its pin has run out it goes like any other.
    cluster.query ("UPDATE jobs SET pinned_until = 1");
    EXPECT_EQ (other.removeFinished (-1), juce::StringArray (uid));
}

TEST_F (PostgresStoreTest, AWavIsKeptWithItsJobAndReadInSlices)
{
    ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem();
    PostgresJobStore store (cluster.uri()), other (cluster.uri());
    ASSERT_TRUE (store.keepsWavs());

    StoredJob job;
    const auto uid = JobUid::make();
    ASSERT_EQ (store.add (uid, "{}", 8, job), JobStore::Added::added);
    juce::String claimed, score;
    ASSERT_TRUE (store.claim (claimed, score));

    juce::MemoryBlock wav;
    for (int i = 0; i < 300000; ++i)
        wav.append (&i, 1);

    // Not there until the job is completed with it.
    EXPECT_EQ (other.wavSize (uid), -1);
    ASSERT_TRUE (store.finishWithWav (uid, wav));
    EXPECT_EQ (statusOf (other, uid), kStatusCompleted);
    ASSERT_EQ (other.wavSize (uid), 300000);

    std::string whole, slice;
    for (juce::int64 offset = 0; offset < 300000; offset += 65536)
    {
        ASSERT_TRUE (other.readWav (uid, offset, 65536, slice));
        whole += slice;
    }
    EXPECT_EQ (whole, std::string (static_cast<const char*> (wav.getData()), wav.getSize()));

    // A job cancelled meanwhile keeps no WAV; removing a job removes its WAV.
    const auto cancelled = JobUid::make();
    ASSERT_EQ (store.add (cancelled, "{}", 8, job), JobStore::Added::added);
    ASSERT_TRUE (store.claim (claimed, score));
    other.cancel (cancelled);
    EXPECT_FALSE (store.finishWithWav (cancelled, wav));
    EXPECT_EQ (other.wavSize (cancelled), -1);
    cluster.query ("UPDATE jobs SET pinned_until = 1"); // the sent WAV's pin has run out
    EXPECT_EQ (other.removeFinished (-1).size(), 2);
    EXPECT_EQ (cluster.query ("SELECT count(*) FROM wavs"), "0");
}

TEST_F (PostgresStoreTest, ALostDatabaseIsOpenedAgainAndNothingIsLost)
{
    ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem();
    PostgresJobStore store (cluster.uri());
    StoredJob job;
    const auto uid = JobUid::make();
    ASSERT_EQ (store.add (uid, "{\"score\": 1}", 8, job), JobStore::Added::added);
    ASSERT_TRUE (store.isAvailable());

    ASSERT_TRUE (cluster.stop());

    // Every call fails, and quickly: the connection is tried again with back-off.
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (store.find (uid));
    EXPECT_FALSE (store.isAvailable());
    EXPECT_EQ (store.add (JobUid::make(), "{}", 8, job), JobStore::Added::failed);
    EXPECT_FALSE (store.counts());
    juce::String claimed, score;
    EXPECT_FALSE (store.claim (claimed, score));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);

    ASSERT_TRUE (cluster.start());

    // Within the longest back-off the store answers again, with the job as it was.
    std::optional<StoredJob> found;
    for (int i = 0; i < 100 && ! found; ++i)
    {
        found = store.find (uid);
        juce::Thread::sleep (100);
    }

    ASSERT_TRUE (found);
    EXPECT_EQ (found->status, "pending");
    EXPECT_TRUE (store.isAvailable());
    ASSERT_TRUE (store.claim (claimed, score));
    EXPECT_EQ (score, "{\"score\": 1}");
}

// A node whose renderer stops renewing (it was killed, or cut off) loses the job once the
// lease has run out, not before. (SQLite also knows a dead owner by its process id.)
TEST_F (PostgresStoreTest, AnotherNodeTakesAJobOnlyWhenItsLeaseRanOut)
{
    ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem();
    auto owner = std::make_unique<PostgresJobStore> (cluster.uri()), other = std::make_unique<PostgresJobStore> (cluster.uri());
    StoredJob job;
    const auto uid = JobUid::make();
    ASSERT_EQ (owner->add (uid, "{}", 8, job), JobStore::Added::added);
    juce::String claimed, score;
    ASSERT_TRUE (owner->claim (claimed, score));

    owner->renewLeases ({ uid });
    EXPECT_EQ (other->requeueAbandoned(), 0);
    EXPECT_TRUE (owner->isStillClaimed (uid));

    cluster.query ("UPDATE jobs SET lease = 1");
    EXPECT_EQ (other->requeueAbandoned(), 1);
    EXPECT_FALSE (owner->isStillClaimed (uid));
    EXPECT_FALSE (owner->finish (uid, kStatusCompleted, {}, 10));

    ASSERT_TRUE (other->claim (claimed, score));
    EXPECT_EQ (claimed, uid);
    EXPECT_TRUE (other->finish (uid, kStatusCompleted, {}, 10));
}

// The running total of finished WAV bytes that spares each render adding them all up
// stays the true sum through everything that finishes or removes jobs, from several
// nodes at once.
TEST_F (PostgresStoreTest, TheFinishedBytesStayTheSumOfTheFinishedJobs)
{
    ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem();
    const auto kept = [this] { return cluster.query ("SELECT bytes FROM finished_bytes"); };
    const auto sum = [this] { return cluster.query ("SELECT COALESCE (SUM (wav_bytes), 0) FROM jobs WHERE status IN ('completed', 'error')"); };

    std::vector<std::unique_ptr<PostgresJobStore>> nodes;
    for (int i = 0; i < 3; ++i)
        nodes.push_back (std::make_unique<PostgresJobStore> (cluster.uri()));

    StoredJob job;
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ (nodes[0]->add (JobUid::make(), "{}", 100, job), JobStore::Added::added);

    // Finished with a size, with a WAV, as errors; some cancelled while they render.
    std::vector<std::thread> threads;
    for (auto& node : nodes)
        threads.emplace_back ([s = node.get()] {
            juce::String uid, score;
            for (int n = 0; s->claim (uid, score); ++n)
            {
                if (n % 4 == 0)
                    s->finishWithWav (uid, juce::MemoryBlock ((size_t) (1000 + n)));
                else if (n % 4 == 1)
                    s->finish (uid, kStatusCompleted, {}, 2000 + n);
                else if (n % 4 == 2)
                    s->finish (uid, kStatusError, "failed", 0);
                else
                    s->cancel (uid);
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_NE (kept(), "0");
    EXPECT_EQ (kept(), sum());

    // Room made from two nodes at once, then the rest removed past their time.
    const auto total = kept().getLargeIntValue();
    std::thread other ([&] { nodes[1]->makeRoom (5000, total / 2); });
    nodes[2]->makeRoom (5000, total / 3);
    other.join();
    EXPECT_LE (kept().getLargeIntValue(), total / 2 - 5000);
    EXPECT_EQ (kept(), sum());

    nodes[0]->removeFinished (-1);
    EXPECT_EQ (kept(), "0");
    EXPECT_EQ (sum(), "0");
}

// Idle nodes are told of a job another node added or gave back (this store has no poll:
// every call is a notification), and again after the database was restarted.
TEST_F (PostgresStoreTest, NodesHearOfNewJobsAtOnce)
{
    ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem();
    PostgresJobStore idle (cluster.uri()), busy (cluster.uri());
    std::atomic<int> heard { 0 };
    idle.watchForJobs ([&] { ++heard; });

    const auto heardWithin = [&] (int before, int ms) {
        for (int waited = 0; waited < ms && heard <= before; waited += 10)
            juce::Thread::sleep (10);
        return heard > before;
    };

    // Once when it starts listening, for whatever came before.
    ASSERT_TRUE (heardWithin (0, 5000));
    juce::Thread::sleep (300);
    const int started = heard;

    StoredJob job;
    const auto uid = JobUid::make();
    ASSERT_EQ (busy.add (uid, "{}", 8, job), JobStore::Added::added);
    EXPECT_TRUE (heardWithin (started, 5000));

    // A render given back is news too; a claim is not.
    juce::String claimed, score;
    ASSERT_TRUE (busy.claim (claimed, score));
    juce::Thread::sleep (300);
    const int afterClaim = heard;
    EXPECT_EQ (afterClaim, started + 1);
    busy.release (uid);
    EXPECT_TRUE (heardWithin (afterClaim, 5000));

    ASSERT_TRUE (cluster.stop());
    ASSERT_TRUE (cluster.start());
    const int beforeRestart = heard;
    ASSERT_TRUE (heardWithin (beforeRestart, 20000));
    juce::Thread::sleep (300);
    const int afterRestart = heard;

    for (int i = 0; i < 100 && busy.add (JobUid::make(), "{}", 8, job) != JobStore::Added::added; ++i)
        juce::Thread::sleep (100);

    EXPECT_TRUE (heardWithin (afterRestart, 5000));

    // Once told to stop, it is not called again.
    idle.watchForJobs (nullptr);
    const int stopped = heard;
    ASSERT_EQ (busy.add (JobUid::make(), "{}", 8, job), JobStore::Added::added);
    juce::Thread::sleep (500);
    EXPECT_EQ (heard, stopped);
}
