#include "support/TemporaryFolder.h"

#include "JobStore.h"
#include "JobUid.h"
#include "model/ScoreConstants.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{
struct JobStoreTest : public testing::Test
{
    juce::File database() const { return data.get().getChildFile ("jobs.sqlite3"); }

    juce::String addJob (JobStore& to)
    {
        StoredJob job;
        const auto uid = JobUid::make();
        EXPECT_EQ (to.add (uid, "{}", 100, job), JobStore::Added::added);
        return uid;
    }

    // Runs SQL on the file as another process would, giving up at once when it is locked.
    bool runElsewhere (const juce::String& sql)
    {
        sqlite3* other = nullptr;
        sqlite3_open (database().getFullPathName().toRawUTF8(), &other);
        const auto ok = sqlite3_exec (other, sql.toRawUTF8(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close (other);
        return ok;
    }

    juce::String statusOf (JobStore& in, const juce::String& uid)
    {
        const auto job = in.find (uid);
        return job ? job->status : juce::String ("gone");
    }

    TemporaryFolder data;
};
} // namespace

// Two stores on one file, as two processes: while one puts a job with an expired lease
// back, another claims it in that very moment; the claim must win or never happen, the
// job must not be reset under a live owner.
TEST_F (JobStoreTest, AJobPutBackIsNeverTakenFromAnOwnerThatClaimedItMeanwhile)
{
    JobStore first (database()), second (database());
    const auto uid = addJob (first);
    juce::String claimed, score;
    ASSERT_TRUE (first.claim (claimed, score));

    // The first owner's lease runs out.
    ASSERT_TRUE (runElsewhere ("UPDATE jobs SET lease = 1"));

    auto claimedElsewhere = false;
    second.afterAbandonedRead = [&] {
        claimedElsewhere = runElsewhere ("UPDATE jobs SET owner = 777, lease = 99999999999999 WHERE uid = '" + uid + "'");
    };
    second.requeueAbandoned();

    // Either the other claim was held off, or it stands.
    const auto owner = [&] {
        sqlite3* db = nullptr;
        sqlite3_stmt* select = nullptr;
        sqlite3_open (database().getFullPathName().toRawUTF8(), &db);
        sqlite3_prepare_v2 (db, "SELECT owner FROM jobs", -1, &select, nullptr);
        sqlite3_step (select);
        const auto value = sqlite3_column_int64 (select, 0);
        sqlite3_finalize (select);
        sqlite3_close (db);
        return value;
    }();

    if (claimedElsewhere)
    {
        EXPECT_EQ (owner, 777);
        EXPECT_EQ (statusOf (second, uid), "ongoing");
    }
    else
    {
        EXPECT_EQ (statusOf (second, uid), "pending");
    }
}

TEST_F (JobStoreTest, CancelEndsLiveJobsOnlyAndTheirRenderLearnsOfIt)
{
    JobStore store (database());
    const auto pending = addJob (store);
    const auto rendering = addJob (store);
    juce::String claimed, score;
    ASSERT_TRUE (store.claim (claimed, score));
    ASSERT_EQ (claimed, pending);
    ASSERT_TRUE (store.claim (claimed, score));
    ASSERT_TRUE (store.isStillClaimed (rendering));

    EXPECT_EQ (store.cancel (pending), JobStore::Cancelled::cancelled);
    EXPECT_EQ (store.cancel (rendering), JobStore::Cancelled::cancelled);
    EXPECT_EQ (store.cancel (JobUid::make()), JobStore::Cancelled::unknown);

    EXPECT_FALSE (store.isStillClaimed (rendering));
    const auto job = store.find (rendering);
    EXPECT_EQ (job->status, kStatusError);
    EXPECT_EQ (job->message, "cancelled");

    // The render that ends afterwards does not bring it back.
    EXPECT_FALSE (store.finish (rendering, kStatusCompleted, {}, 1000));
    EXPECT_EQ (statusOf (store, rendering), kStatusError);

    // A finished job stays finished.
    const auto done = addJob (store);
    ASSERT_TRUE (store.claim (claimed, score));
    ASSERT_TRUE (store.finish (done, kStatusCompleted, {}, 10));
    EXPECT_EQ (store.cancel (done), JobStore::Cancelled::finished);
    EXPECT_EQ (statusOf (store, done), kStatusCompleted);
}

TEST_F (JobStoreTest, JobsNobodyPollsAreCancelledAndOnlyLiveJobsFillTheQueue)
{
    JobStore store (database());
    const auto forgotten = addJob (store);
    const auto watched = addJob (store);
    juce::Thread::sleep (30);
    const auto cutoff = juce::Time::currentTimeMillis();
    store.poll (watched);

    EXPECT_EQ (store.cancelUnseen (cutoff), 1);
    EXPECT_EQ (statusOf (store, forgotten), kStatusError);
    EXPECT_EQ (statusOf (store, watched), "pending");

    // One live job in a queue of two: one more fits, the cancelled one takes no place.
    StoredJob job;
    EXPECT_EQ (store.add (JobUid::make(), "{}", 2, job), JobStore::Added::added);
    EXPECT_EQ (store.add (JobUid::make(), "{}", 2, job), JobStore::Added::full);
}

TEST_F (JobStoreTest, FinishedJobsGoAfterTheirTimeOrOldestFirstBeyondTheStorageLimit)
{
    JobStore store (database());
    juce::StringArray finished;
    juce::String claimed, score;

    for (int i = 0; i < 4; ++i)
    {
        finished.add (addJob (store));
        ASSERT_TRUE (store.claim (claimed, score));
        ASSERT_TRUE (store.finish (claimed, kStatusCompleted, {}, 100));
        juce::Thread::sleep (5);
    }

    const auto live = addJob (store);

    // 400 bytes kept, room for 250 more in 500: the two oldest go.
    EXPECT_EQ (store.makeRoom (250, 500), juce::StringArray (finished[0], finished[1]));
    EXPECT_EQ (statusOf (store, finished[0]), "gone");
    EXPECT_EQ (statusOf (store, finished[2]), kStatusCompleted);

    // Past their time: every finished one, never a live one.
    EXPECT_EQ (store.removeFinished (juce::Time::currentTimeMillis() + 1), juce::StringArray (finished[2], finished[3]));
    EXPECT_EQ (statusOf (store, live), "pending");
}
