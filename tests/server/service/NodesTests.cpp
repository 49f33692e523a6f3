#include "support/PostgresCluster.h"
#include "support/ScoreBuilder.h"
#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"

#include "score/ScoreJson.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

#define DATABASE_CLOCK_MS "(extract(epoch from clock_timestamp()) * 1000)::bigint"

namespace
{
// Service nodes on one PostgreSQL database, each with a data folder of its own (they share
// no files), as separate processes over real HTTP.
struct NodesTest : public testing::Test
{
    void SetUp() override { ASSERT_TRUE (cluster.problem().isEmpty()) << cluster.problem(); }

    struct Node
    {
        std::unique_ptr<TemporaryFolder> data;
        std::unique_ptr<ServerProcess> process;
        std::unique_ptr<httplib::Client> client;
        int port = 0;
    };

    Node& startNode()
    {
        auto& node = nodes.emplace_back();
        node.data = std::make_unique<TemporaryFolder>();
        node.process = std::make_unique<ServerProcess> (std::vector<std::string> {
            "--port", "0", "--workers", "1", "--data-dir", node.data->get().getFullPathName().toStdString(), "--store", cluster.uri().toStdString() });
        node.port = node.process->port();
        EXPECT_GT (node.port, 0) << node.process->readNow();
        node.client = std::make_unique<httplib::Client> ("127.0.0.1", node.port);
        node.client->set_read_timeout (20, 0);
        return node;
    }

    // A score of `notes` quarter notes at 120 bpm.
    static std::string score (int notes)
    {
        ScoreBuilder builder;
        const auto words = utf8 ("我們都是追夢的人走到最後");

        for (int i = 0; i < notes; ++i)
            builder.note (i * 480, i * 480 + 480, juce::String::charToString (words[i % words.length()]), 55 + i % 10);

        return vocalRequestToJsonText (builder.request).toStdString();
    }

    static juce::String post (Node& node, const std::string& body)
    {
        const auto reply = node.client->Post ("/music/api/plugin/v1/vocal", body, "application/json");
        EXPECT_TRUE (reply && reply->status == 201) << (reply ? reply->body : std::string ("no answer"));
        return reply ? juce::JSON::parse (juce::String (reply->body))["uid"].toString() : juce::String();
    }

    // The job's status as the node tells it, with the HTTP status; 0 when nobody answered.
    static std::pair<int, juce::String> poll (Node& node, const juce::String& uid)
    {
        const auto reply = node.client->Get (("/music/api/plugin/v1/vocal/" + uid).toRawUTF8());

        if (! reply)
            return { 0, {} };

        return { reply->status, juce::JSON::parse (juce::String (reply->body))["status"].toString() };
    }

    // Polls every job until it is completed (asking the nodes in turn), or the time is up.
    bool waitForAll (const juce::StringArray& uids, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        size_t turn = 0;

        for (const auto& uid : uids)
        {
            for (;;)
            {
                auto& node = nodes[turn++ % nodes.size()];

                if (node.process->isRunning() && poll (node, uid).second == "completed")
                    break;

                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    // What the database and the nodes say, to see why.
                    std::cerr << cluster.query ("SELECT uid, status, owner, lease, " DATABASE_CLOCK_MS " FROM jobs ORDER BY seq") << "\n";
                    for (auto& n : nodes)
                        std::cerr << "--- node " << n.port << "\n"
                                  << n.process->readNow() << "\n";
                    return false;
                }

                juce::Thread::sleep (100);
            }
        }

        return true;
    }

    // How often each job was rendered, from every node's "rendered UID in N ms" lines.
    std::map<juce::String, int> renders()
    {
        std::map<juce::String, int> count;

        for (auto& node : nodes)
            for (const auto& line : juce::StringArray::fromLines (juce::String (node.process->readNow())))
                if (line.startsWith ("rendered ") && line.endsWith (" ms"))
                    ++count[line.fromFirstOccurrenceOf ("rendered ", false, false).upToFirstOccurrenceOf (" ", false, false)];

        return count;
    }

    PostgresCluster cluster;
    std::deque<Node> nodes;
};
} // namespace

TEST_F (NodesTest, JobsSentToOneNodeArePolledAndDownloadedFromAnyOther)
{
    auto& a = startNode();
    auto& b = startNode();
    auto& c = startNode();

    juce::StringArray uids;
    for (int i = 0; i < 6; ++i)
        uids.add (post (a, score (8)));

    ASSERT_TRUE (waitForAll (uids, 120000));

    for (const auto& uid : uids)
    {
        EXPECT_EQ (poll (b, uid), std::make_pair (200, juce::String ("completed")));

        // The WAV comes from the database, through a node that may not have rendered it.
        const auto wav = c.client->Get (("/music/api/plugin/v1/files/" + uid + ".wav").toRawUTF8());
        ASSERT_TRUE (wav && wav->status == 200) << uid;
        EXPECT_EQ (wav->get_header_value ("Content-Type"), "audio/wav");
        EXPECT_EQ (wav->body.compare (0, 4, "RIFF"), 0);
        // Four seconds of 16-bit mono at 44.1 kHz, with the fade after the last note.
        EXPECT_GT (wav->body.size(), 4u * 44100 * 2);
    }

    // Every job was rendered once, and the nodes shared the work: the others heard of the
    // jobs sent to the first.
    const auto counts = renders();
    EXPECT_EQ (counts.size(), 6u);
    for (const auto& [uid, times] : counts)
        EXPECT_EQ (times, 1) << uid;

    int rendering = 0;
    for (auto* node : { &a, &b, &c })
        rendering += node->process->readNow().find ("rendered ") != std::string::npos ? 1 : 0;
    EXPECT_GE (rendering, 2);

    // Every node tells the same queue.
    for (auto* node : { &a, &b, &c })
    {
        const auto health = node->client->Get ("/music/api/plugin/v1/health");
        ASSERT_TRUE (health);
        EXPECT_EQ (health->status, 200);
        EXPECT_EQ (juce::JSON::parse (juce::String (health->body))["pending"].toString(), "0");
    }

    // A job cancelled through one node is cancelled for all.
    const auto cancelled = post (b, score (64));
    ASSERT_TRUE (c.client->Delete (("/music/api/plugin/v1/vocal/" + cancelled).toRawUTF8()));
    EXPECT_EQ (poll (a, cancelled).second, "error");
}

TEST_F (NodesTest, ANodeKilledWhileRenderingLosesItsJobsToTheOthers)
{
    auto& doomed = startNode();
    juce::StringArray uids;

    for (int i = 0; i < 3; ++i)
        uids.add (post (doomed, score (600)));

    // The doomed node is rendering the first job.
    for (int i = 0; i < 200 && poll (doomed, uids[0]).second != "ongoing"; ++i)
        juce::Thread::sleep (20);
    ASSERT_EQ (poll (doomed, uids[0]).second, "ongoing");

    doomed.process->signal (SIGKILL);
    doomed.process->waitForExit();
    auto& survivor = startNode();

    // Its lease runs out (15 s) and the survivor renders every job.
    ASSERT_TRUE (waitForAll (uids, 180000));
    EXPECT_EQ (poll (survivor, uids[0]).second, "completed");
    EXPECT_EQ (renders()[uids[0]], 1); // the killed node never said it was done
}

// A database that stops answering, its connections open (its processes stopped): requests
// that need it get 503 within a couple of seconds instead of hanging, requests that do not
// are answered as ever, and everything goes on by itself once it answers again.
TEST_F (NodesTest, ADatabaseThatStopsAnsweringIsSaidSoWithinSeconds)
{
    auto& node = startNode();
    const auto before = post (node, score (4));
    ASSERT_TRUE (waitForAll ({ before }, 60000));

    ASSERT_TRUE (cluster.freeze());
    const auto frozen = std::chrono::steady_clock::now();

    for (const auto* path : { "/music/api/plugin/v1/health", "/music/api/plugin/v1/health", "/music/api/plugin/v1/vocal/0123456789abcdef0123456789abcdef" })
    {
        const auto asked = std::chrono::steady_clock::now();
        const auto reply = node.client->Get (path);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - asked).count();
        ASSERT_TRUE (reply) << path;
        EXPECT_EQ (reply->status, 503) << path;
        EXPECT_EQ (reply->get_header_value ("Retry-After"), "4") << path;
        EXPECT_LE (seconds, 2.5) << path;
    }

    const auto asked = std::chrono::steady_clock::now();
    const auto version = node.client->Get ("/music/api/plugin/v1/verification/9.9.9");
    ASSERT_TRUE (version);
    EXPECT_EQ (version->status, 200);
    EXPECT_LE (std::chrono::duration<double> (std::chrono::steady_clock::now() - asked).count(), 0.5);
    EXPECT_LE (std::chrono::duration<double> (std::chrono::steady_clock::now() - frozen).count(), 5.0);

    ASSERT_TRUE (cluster.thaw());
    auto healthy = false;

    for (int i = 0; i < 100 && ! healthy; ++i)
    {
        const auto reply = node.client->Get ("/music/api/plugin/v1/health");
        healthy = reply && reply->status == 200;

        if (! healthy)
            juce::Thread::sleep (100);
    }

    EXPECT_TRUE (healthy);
    const auto after = post (node, score (4));
    EXPECT_TRUE (waitForAll ({ after }, 60000));
}

TEST_F (NodesTest, ADatabaseRestartInTheMiddleOfARunLosesNothing)
{
    auto& a = startNode();
    auto& b = startNode();
    juce::StringArray uids;

    for (int i = 0; i < 6; ++i)
        uids.add (post (i % 2 == 0 ? a : b, score (400)));

    for (int i = 0; i < 200 && poll (a, uids[0]).second != "ongoing"; ++i)
        juce::Thread::sleep (20);

    ASSERT_TRUE (cluster.stop());

    // Meanwhile the nodes answer 503 with the error document, and say so to balancers.
    const auto during = a.client->Get (("/music/api/plugin/v1/vocal/" + uids[1]).toRawUTF8());
    ASSERT_TRUE (during);
    EXPECT_EQ (during->status, 503);
    EXPECT_EQ ((int) juce::JSON::parse (juce::String (during->body))["externalCode"], 50302);
    EXPECT_EQ (during->get_header_value ("Retry-After"), "4");
    const auto health = b.client->Get ("/music/api/plugin/v1/health");
    ASSERT_TRUE (health);
    EXPECT_EQ (health->status, 503);
    const auto refused = b.client->Post ("/music/api/plugin/v1/vocal", score (4), "application/json");
    ASSERT_TRUE (refused);
    EXPECT_EQ (refused->status, 503);

    juce::Thread::sleep (2000);
    ASSERT_TRUE (cluster.start());

    // Some jobs were still waiting when the database went.
    EXPECT_LT (renders().size(), 6u);

    ASSERT_TRUE (waitForAll (uids, 180000));

    for (const auto& [uid, times] : renders())
        EXPECT_EQ (times, 1) << uid;
}
