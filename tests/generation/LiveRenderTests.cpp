/*
 * Drives LiveRender against a fake render service. follow hands it a score and its digest. It
 * waits for the edits to go quiet, posts a create, polls the job and downloads the WAV into a live
 * folder under the cache, then reports through onRendered or onFailed. The fixture points the
 * settings at the service and at a result folder that must stay empty, and scripts the service's
 * answers for each job. Messages are pumped for set times or until a condition holds, because
 * results arrive asynchronously.
 */
#include "generation/LiveRender.h"
#include "support/FakeService.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

namespace
{
// Path of the create call; each job's status and cancel calls go to this path plus the job's uid.
const std::string createPath = "/music/api/plugin/v1/vocal";

struct LiveRenderTest : public testing::Test
{
    LiveRenderTest()
    {
        settings.baseUrl = service.baseUrl();
        // The trailing slash makes this a folder path; live renders must never write here.
        settings.resultFolder = results.get().getFullPathName() + "/";
        live.onRendered = [this] (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& digest) {
            // Copies the WAV bytes, or an empty block if none came, so later checks compare the
            // exact bytes handed over.
            rendered.push_back ({ wav != nullptr ? *wav : juce::MemoryBlock(), file, digest });
        };
        live.onFailed = [this] (const juce::String& message) { failures.add (message); };
    }

    // Each create makes the next job, j1, j2…, each rendered into a second of sine.
    void answerJobs (int count, bool complete = true)
    {
        // The POST answers are queued in order, so the nth create gets job jn.
        std::vector<FakeService::Answer> creates;

        for (int i = 1; i <= count; ++i)
        {
            const auto uid = "j" + std::to_string (i);
            creates.push_back ({ 201, R"({"uid": ")" + uid + R"(", "status": "pending"})" });
            // The completed status points at /files/<uid>.wav on the fake service.
            const auto done = R"({"uid": ")" + uid + R"(", "status": "completed", "path": ")" + service.url().toStdString() + "/files/" + uid + ".wav\"}";

            // A stalled poll holds its job open, which leaves a render under way for the cancel
            // tests.
            if (complete)
                service.answer ("GET", createPath + "/" + uid, { 200, done });
            else
                service.stall ("GET", createPath + "/" + uid);

            service.answer ("GET", "/files/" + uid + ".wav", { 200, std::string ((const char*) sine.getData(), sine.getSize()), "audio/wav" });
        }

        service.answer ("POST", createPath, creates);
    }

    // A score told apart by its bar count.
    static createVocalRequest scoreOf (int bars)
    {
        createVocalRequest request;
        request.metadata.numberOfBars = bars;
        return request;
    }

    // Gives each bar count its own digest string, so a render can be matched to the score it came
    // from.
    static juce::String digestOf (int bars) { return "d" + juce::String (bars); }

    void follow (int bars, bool wanted = true) { live.follow (scoreOf (bars), digestOf (bars), wanted); }

    size_t deletesOf (const std::string& uid) const
    {
        size_t count = 0;
        for (const auto& r : service.requests())
            count += r.method == "DELETE" && r.path == createPath + "/" + uid ? 1u : 0u;
        return count;
    }

    struct Rendered
    {
        juce::MemoryBlock bytes;
        juce::File wav;
        juce::String digest;
    };

    juce::MemoryBlock sine = TestWav::sine (1.0);
    FakeService service;
    TemporaryFolder results, cache;
    Settings settings;
    // Renders go to a live subfolder of the cache; the tests below inspect and prune that folder.
    LiveRender live { settings, cache.get().getChildFile ("live") };
    std::vector<Rendered> rendered;
    juce::StringArray failures;
};
} // namespace

TEST_F (LiveRenderTest, ABurstOfEditsIsRenderedOnceAtItsEndIntoTheCacheAlone)
{
    answerJobs (3);

    // Five scores 100 apart: each one restarts the quiet wait, so no create goes out while they
    // keep coming, yet the renderer reports that it is working.
    for (int bars = 10; bars <= 14; ++bars)
    {
        follow (bars);
        pumpMessagesFor (100);
        EXPECT_TRUE (service.requestsTo (createPath).empty()) << "rendered before the edits stopped";
        EXPECT_TRUE (live.isWorking());
    }

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! rendered.empty(); }, 5000));
    // An extra quiet period plus a margin shows that no second create follows the first.
    pumpMessagesFor (LiveRender::quietMs + 100);

    const auto creates = service.requestsTo (createPath);
    ASSERT_EQ (creates.size(), 1u);
    // The one create carries the last score, 14 bars.
    EXPECT_EQ ((int) juce::JSON::parse (juce::String (creates[0].body))["metadata"]["numberOfBars"], 14);
    ASSERT_EQ (rendered.size(), 1u);
    EXPECT_EQ (rendered[0].digest, digestOf (14));
    EXPECT_EQ (rendered[0].bytes, sine) << "the WAV handed over is not the one rendered";
    EXPECT_TRUE (rendered[0].wav.isAChildOf (cache.get().getChildFile ("live")));
    juce::MemoryBlock written;
    EXPECT_TRUE (rendered[0].wav.loadFileAsData (written));
    EXPECT_EQ (written, sine) << "the WAV was not written to its file";
    EXPECT_TRUE (cache.get().getChildFile ("live").findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, ".*").isEmpty()) << "a partial file was left";
    EXPECT_TRUE (results.get().findChildFiles (juce::File::findFiles, true, "*").isEmpty()) << "a live render wrote into the result folder";
    EXPECT_FALSE (live.isWorking());

    // The same score again is not rendered again while it is under way or done with.
    follow (14);
    EXPECT_TRUE (live.isWorking()) << "a score the player may not hold yet is rendered again";
}

TEST_F (LiveRenderTest, ANewerEditCancelsTheRenderUnderWayAndOnlyTheNewestArrives)
{
    answerJobs (2, false);
    // Overrides the stall that answerJobs set for j2, so only the poll of j1 hangs.
    service.answer ("GET", createPath + "/j2", { 200, R"({"uid": "j2", "status": "completed", "path": ")" + service.url().toStdString() + "/files/j2.wav\"}" });
    service.answer ("DELETE", createPath + "/j1", { 200, "{}" });

    follow (20);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return service.requestsTo (createPath + "/j1").size() > 0; }, 5000));

    // This score arrives while j1 is being polled: j1 must be dropped with a DELETE and j2
    // rendered in its place.
    follow (21);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! rendered.empty(); }, 5000));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return deletesOf ("j1") > 0; }, 3000)) << "the service was not told to drop the old job";
    // Releasing the held poll of j1 lets its late answer arrive; the pause after it shows that
    // this yields no second render and no failure.
    service.releaseStalls();
    pumpMessagesFor (200);

    ASSERT_EQ (rendered.size(), 1u);
    EXPECT_EQ (rendered[0].digest, digestOf (21));
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
}

TEST_F (LiveRenderTest, NotWantedCancelsAndAFailureIsToldWithoutRetrying)
{
    answerJobs (1, false);
    service.answer ("DELETE", createPath + "/j1", { 200, "{}" });

    // Waiting: nothing is sent when it is called off.
    follow (30);
    // Called off within the quiet wait, so the score is never sent.
    follow (30, false);
    pumpMessagesFor (LiveRender::quietMs + 150);
    EXPECT_TRUE (service.requestsTo (createPath).empty());
    EXPECT_FALSE (live.isWorking());

    // Running: the job is dropped at the service.
    follow (31);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return service.requestsTo (createPath + "/j1").size() > 0; }, 5000));
    // isWorking turns false at once, while the DELETE to the service follows asynchronously.
    live.cancel();
    EXPECT_FALSE (live.isWorking());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return deletesOf ("j1") > 0; }, 3000));
    service.releaseStalls();

    // A refused score is told once, and not sent again until it changes.
    service.answer ("POST", createPath, { 400, R"({"code": 400, "externalCode": 40001, "externalMessage": "音符超出範圍"})" });
    const auto before = service.requestsTo (createPath).size();
    follow (32);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! failures.isEmpty(); }, 5000));
    pumpMessagesFor (LiveRender::quietMs + 150);
    EXPECT_EQ (service.requestsTo (createPath).size(), before + 1);
    EXPECT_TRUE (rendered.empty());
    EXPECT_FALSE (live.isWorking());
}

TEST_F (LiveRenderTest, TheCacheKeepsTheNewestRendersAndTheOnesInUse)
{
    const auto folder = cache.get().getChildFile ("live");
    ASSERT_TRUE (folder.createDirectory());
    const auto now = juce::Time::getCurrentTime();

    // Twelve older renders, the oldest first; the oldest of all is the player's.
    for (int i = 0; i < 12; ++i)
    {
        // Files live100 to live111, each given a modification time of 60 - i minutes ago, so
        // live100 is the oldest and live111 the newest.
        const auto file = folder.getChildFile ("live" + juce::String (100 + i) + ".wav");
        ASSERT_TRUE (file.replaceWithData (sine.getData(), sine.getSize()));
        file.setLastModificationTime (now - juce::RelativeTime::minutes (60 - i));
    }

    const auto inUse = folder.getChildFile ("live100.wav");
    // The player holds the oldest file, and pruning must keep it whatever its age.
    live.keepFiles = [inUse] { return juce::StringArray (inUse.getFullPathName()); };
    answerJobs (1);
    follow (40);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! rendered.empty(); }, 5000));

    // Pruned once the new render's file is written.
    ASSERT_TRUE (pumpMessagesUntil ([&folder] { return folder.findChildFiles (juce::File::findFiles, false, "live*.wav").size() == LiveRender::keptRenders + 1; }, 3000))
        << folder.findChildFiles (juce::File::findFiles, false, "live*.wav").size() << " renders kept";
    // After pruning, the keptRenders newest files plus the one in use remain. The new render and
    // live111 stay, live101 goes, and live100 stays only because keepFiles names it.
    EXPECT_TRUE (rendered[0].wav.existsAsFile());
    EXPECT_TRUE (inUse.existsAsFile()) << "the player's WAV was removed";
    EXPECT_FALSE (folder.getChildFile ("live101.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("live111.wav").existsAsFile());
}

TEST_F (LiveRenderTest, AWavWhoseFileCannotBeWrittenIsNotHandedOverAndThatIsSaid)
{
    // A folder where the download's partial file would go.
    const auto folder = cache.get().getChildFile ("live");
    // The partial download would go to .live-j1.wav.part beside the final live-j1.wav; a directory
    // with a child in it at that name stops the partial file from being created.
    ASSERT_TRUE (folder.getChildFile (".live-j1.wav.part").getChildFile ("in the way").createDirectory());
    answerJobs (1);
    follow (50);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! failures.isEmpty(); }, 5000));
    // The failure names the final WAV path, not the partial one.
    EXPECT_EQ (failures, juce::StringArray ({ "cannot write " + folder.getChildFile ("live-j1.wav").getFullPathName() }));
    EXPECT_TRUE (rendered.empty()) << "a WAV without its file was handed to the player";
    EXPECT_FALSE (folder.getChildFile ("live-j1.wav").existsAsFile()) << "an empty file was left where the WAV should be";
    EXPECT_FALSE (live.isWorking());
}

TEST_F (LiveRenderTest, AWavThatCannotBeFetchedIsToldAndLeavesNoFile)
{
    answerJobs (1);
    // Replaces the file answer that answerJobs set, so the status completes but the download gets
    // 404.
    service.answer ("GET", "/files/j1.wav", { 404, R"({"code": 404})" });
    follow (60);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! failures.isEmpty(); }, 5000));
    EXPECT_EQ (failures, juce::StringArray ({ "download failed" }));
    EXPECT_TRUE (rendered.empty());
    // The pattern is *, so any file left in the live folder, partial or final, fails this check.
    EXPECT_TRUE (cache.get().getChildFile ("live").findChildFiles (juce::File::findFiles, false, "*").isEmpty()) << "a file was left for a WAV never fetched";
    EXPECT_FALSE (live.isWorking());
}
