/*
 * Checks how WavHandler creates a vocal job on a fake HTTP service, polls it, downloads the
 * finished WAV, loads it for playback and offers it for dragging out. The fixture points the
 * settings at the fake service and at a temporary result folder. It records errors and created job
 * ids through the handler's callbacks and counts its change broadcasts. Tests register the
 * service's answers before the action that reads them. createJob makes job a1 and stops the timer,
 * so tick() can run one poll at a time and pump the message loop until its outcome lands.
 */
#include "generation/WavHandler.h"
#include "support/FakeService.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Every create answer in the fixture hands out uid a1, so the poll and delete paths both name that
// job.
const std::string createPath = "/music/api/plugin/v1/vocal";
const std::string pollPath = "/music/api/plugin/v1/vocal/a1";
const std::string deletePath = pollPath;

// Counts the handler's change broadcasts; the download tests take any count above zero as the WAV
// having loaded.
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

struct WavHandlerTest : public testing::Test
{
    // The handler is wired to the fake service and the temporary folder before any request goes
    // out; the 120 by 30 size gives the paint and mouse tests a known area.
    WavHandlerTest()
    {
        settings.baseUrl = service.baseUrl();
        settings.resultFolder = results.get().getFullPathName() + "/";
        handler.onError = [this] (const juce::String& message) { errors.add (message); };
        handler.onJobCreated = [this] (const juce::String& id) { created.add (id); };
        handler.addChangeListener (&loaded);
        handler.setSize (120, 30);
    }

    // loaded is declared after handler, so it is destroyed first; removing it here keeps the
    // handler from holding a listener that no longer exists.
    ~WavHandlerTest() override { handler.removeChangeListener (&loaded); }

    // Clears both lists so a caller sees only this job's outcome. Both answers are set before
    // generate because the first poll follows the creation at once.
    void createJob()
    {
        created.clear();
        errors.clear();
        service.answer ("POST", createPath, { 201, R"({"uid": "a1", "status": "pending"})" });
        // The poll made as soon as the job exists finds it still waiting.
        service.answer ("GET", pollPath, { 200, R"({"uid": "a1", "status": "pending"})" });
        handler.generate (createVocalRequest {});
        pumpMessagesUntil ([this] { return ! created.isEmpty() || ! errors.isEmpty(); });
        // With the timer stopped, waiting for the poll thread to end and then pumping 20 ms lets
        // its result reach the message thread, so the first tick starts from a settled state.
        handler.stopTimer(); // ticks are driven by hand below
        pumpMessagesUntil ([this] { return ! handler.pollApi.isThreadRunning(); });
        pumpMessagesFor (20);
    }

    // One poll, as the timer starts it, with its outcome delivered.
    void tick()
    {
        // Calls the timer callback directly, so each call is exactly one poll whatever the timer
        // interval.
        handler.timerCallback();
        pumpMessagesUntil ([this] { return ! handler.pollApi.isThreadRunning(); });
        pumpMessagesFor (20);
    }

    std::string wavUrlPath() const { return "/files/a1.wav"; }

    // How many times the service was told to drop job a1.
    size_t deletes() const
    {
        size_t count = 0;
        // Only DELETE requests on job a1's path are counted; other methods and paths add zero.
        for (const auto& r : service.requests())
            count += r.method == "DELETE" && r.path == deletePath ? 1u : 0u;
        return count;
    }

    // A completed job whose WAV stops coming halfway.
    void jobWithAStalledDownload()
    {
        // The WAV answer is set before createJob, but the completed poll answer only after it. The
        // poll inside createJob still sees pending, and the next tick sees completed.
        const auto wav = TestWav::sine (1.0);
        FakeService::Answer stalled { 200, std::string ((const char*) wav.getData(), wav.getSize()), "audio/wav" };
        stalled.stallMidBody = true;
        service.answer ("GET", wavUrlPath(), stalled);
        createJob();
        service.answer ("GET", pollPath, { 200, completedJob() });
    }

    std::string completedJob() const
    {
        // The path field is an absolute URL on the fake service, so the download goes back to the
        // same server.
        return R"({"uid": "a1", "status": "completed", "path": ")" + service.url().toStdString() + wavUrlPath() + "\"}";
    }

    // Searches recursively, so a partial file left in any subfolder would also show up here.
    juce::Array<juce::File> resultFiles() const { return results.get().findChildFiles (juce::File::findFiles, true, "*"); }

    FakeService service;
    TemporaryFolder results;
    Settings settings;
    WavPlayer player;
    std::atomic<double> progress { 0.0 };
    // Declared after settings, player and progress, so the objects it is built from exist before
    // it.
    WavHandler handler { settings, player, progress };
    juce::StringArray errors, created;
    ChangeCounter loaded;
};
} // namespace

// Two handlers share one result folder and one player. The 500 ms delay keeps both downloads
// running at the same time, and each must still end with its own whole file.
TEST_F (WavHandlerTest, TwoEditorsDownloadingAtOnceKeepTwoWholeFiles)
{
    // A second editor on the same result folder.
    Settings otherSettings = settings;
    std::atomic<double> otherProgress { 0.0 };
    WavHandler other (otherSettings, player, otherProgress);
    juce::StringArray otherErrors;
    other.onError = [&] (const juce::String& message) { otherErrors.add (message); };

    const auto wav = TestWav::sine (1.0);
    FakeService::Answer slow { 200, std::string ((const char*) wav.getData(), wav.getSize()), "audio/wav" };
    slow.delayMs = 500;
    service.answer ("GET", wavUrlPath(), slow);
    createJob();
    service.answer ("GET", pollPath, { 200, completedJob() });
    // The second handler gets the same a1 answers; once it has its uid, its timer is stopped so
    // its poll runs only when the test calls it.
    other.generate (createVocalRequest {});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return other.uid.isNotEmpty(); }, 5000));
    other.stopTimer();

    // The second poll starts right after the first, so both fetches of the slow WAV overlap within
    // the 500 ms delay.
    tick();
    other.timerCallback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! handler.isGenerating() && ! other.isGenerating(); }, 10000));

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
    EXPECT_TRUE (otherErrors.isEmpty()) << otherErrors.joinIntoString (", ");
    EXPECT_NE (handler.wavPath, other.wavPath);
    ASSERT_EQ (resultFiles().size(), 2);

    for (const auto& file : resultFiles())
        EXPECT_EQ (file.getSize(), (juce::int64) wav.getSize()) << file.getFileName();
}

TEST_F (WavHandlerTest, ACreatedJobIsPolledWhileProgressGrowsToItsCap)
{
    createJob();
    ASSERT_EQ (created, juce::StringArray ({ "a1" }));
    EXPECT_EQ (handler.uid, "a1");

    // Polled as soon as it exists, without waiting for the timer.
    EXPECT_EQ (service.requestsTo (pollPath).size(), 1u);
    // The first poll, made during createJob, leaves progress at 0.61.
    EXPECT_NEAR (progress.load(), 0.61, 1e-9);

    for (int i = 0; i < 4; ++i)
        tick();
    // Each poll adds 0.01: 0.61 + 4 × 0.01 = 0.65.
    EXPECT_NEAR (progress.load(), 0.65, 1e-9);

    for (int i = 0; i < 40; ++i)
        tick();
    // After 45 polls an uncapped value would reach 1.05; progress stops at 0.9 instead.
    EXPECT_GE (progress.load(), 0.9);
    EXPECT_LT (progress.load(), 0.91);
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (WavHandlerTest, AJobInErrorEndsAtOnce)
{
    createJob();
    service.answer ("GET", pollPath, { 200, R"({"uid": "a1", "status": "error"})" });
    // The timer is started here so the test can check that an error answer stops it.
    handler.startTimer (1000);

    tick();

    EXPECT_EQ (errors, juce::StringArray ({ "get vocal receive error, uid: a1" }));
    EXPECT_FALSE (handler.isTimerRunning());
}

TEST_F (WavHandlerTest, FailedPollsAndEmptyIdsAreReported)
{
    createJob();
    // A 503 poll answer is reported with the job's uid, as a failed poll rather than a job in
    // error.
    service.answer ("GET", pollPath, { 503, "busy", "text/plain" });
    tick();
    EXPECT_EQ (errors, juce::StringArray ({ "get vocal failed, uid: a1" }));

    errors.clear();
    // A create answer with no uid must be reported as an error, with no job made.
    service.answer ("POST", createPath, { 201, R"({"status": "pending"})" });
    handler.generate (createVocalRequest {});
    pumpMessagesUntil ([this] { return ! errors.isEmpty(); });
    EXPECT_EQ (errors, juce::StringArray ({ "create vocal api result uid is empty" }));
}

TEST_F (WavHandlerTest, ACompletedJobIsDownloadedAndLoaded)
{
    // The result is named after the MIDI file's stem, so song.mid gives song_0.wav.
    settings.midiFile = "/somewhere/song.mid";
    // A result folder that does not exist yet is made for the first download.
    const auto folder = results.get().getChildFile ("made/later");
    settings.resultFolder = folder.getFullPathName() + "/";
    const auto wav = TestWav::sine (1.5);
    service.answer ("GET", wavUrlPath(), { 200, std::string ((const char*) wav.getData(), wav.getSize()), "audio/wav" });
    createJob();
    service.answer ("GET", pollPath, { 200, completedJob() });

    tick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return loaded.changes > 0 || ! errors.isEmpty(); }));

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
    const auto file = folder.getChildFile ("song_0.wav");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), (juce::int64) wav.getSize());
    EXPECT_TRUE (handler.wavReady);
    EXPECT_EQ (settings.wavFile, file.getFullPathName());
    EXPECT_DOUBLE_EQ (progress.load(), 1.0);
    // The 1.5 s sine must reach the player with its full length.
    EXPECT_NEAR (player.transportSource.getLengthInSeconds(), 1.5, 0.001);
}

// A generated WAV is played from memory: whatever becomes of its file on the disk, the
// player's audio thread never reads it.
TEST_F (WavHandlerTest, AGeneratedWavIsPlayedWithoutReadingItsFile)
{
    const auto wav = TestWav::sine (1.0);
    service.answer ("GET", wavUrlPath(), { 200, std::string ((const char*) wav.getData(), wav.getSize()), "audio/wav" });
    createJob();
    service.answer ("GET", pollPath, { 200, completedJob() });
    tick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return handler.wavReady || ! errors.isEmpty(); }));
    ASSERT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");

    // The file's samples silenced in place, under the player: a reader of the file would
    // hear the silence.
    {
        // Every byte from offset 44 onward is zeroed, leaving the first 44 bytes (the header of a
        // plain PCM WAV) as they were.
        std::unique_ptr<std::FILE, decltype (&std::fclose)> file (std::fopen (handler.wavPath.toRawUTF8(), "r+b"), &std::fclose);
        ASSERT_NE (file, nullptr);
        const std::vector<char> silence (wav.getSize() - 44, 0);
        ASSERT_EQ (std::fseek (file.get(), 44, SEEK_SET), 0);
        ASSERT_EQ (std::fwrite (silence.data(), 1, silence.size(), file.get()), silence.size());
    }

    auto& transport = player.transportSource;
    // Plays one 512-sample block starting at 0.25 s, well inside the one-second sine.
    transport.prepareToPlay (512, 44100.0);
    transport.setPosition (0.25);
    transport.start();
    juce::AudioBuffer<float> block (2, 512);
    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    transport.stop();
    transport.releaseResources();
    // A magnitude above 0.1 means the sine, not the zeroed file, reached the block.
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.1f) << "the player read the file";
}

TEST_F (WavHandlerTest, DownloadProgressFillsTheLastTenth)
{
    // The download fills the last tenth: 0.9 + 0.1 × 500 / 1000 = 0.95. A total of 0 leaves the
    // value where it was.
    progress.store (0.9);
    handler.progress (500, 1000);
    EXPECT_NEAR (progress.load(), 0.95, 1e-6);

    handler.progress (10, 0);
    EXPECT_NEAR (progress.load(), 0.95, 1e-6);
}

TEST_F (WavHandlerTest, ADownloadThatCannotStartIsReported)
{
    createJob();

    // Nothing listens on port 1.
    service.answer ("GET", pollPath, { 200, R"({"uid": "a1", "status": "completed", "path": "http://127.0.0.1:1/a1.wav"})" });
    tick();
    pumpMessagesUntil ([this] { return ! errors.isEmpty(); }, 10000);
    EXPECT_EQ (errors, juce::StringArray ({ "download failed" }));

    // A result folder that cannot take the file.
    createJob();
    // File::create makes an empty file named blocked, so the result folder's path is a file and no
    // folder can be made there.
    results.get().getChildFile ("blocked").create();
    settings.resultFolder = results.get().getChildFile ("blocked").getFullPathName() + "/";
    // The body is only four bytes; it never gets written because the folder cannot be made.
    service.answer ("GET", wavUrlPath(), { 200, "RIFF", "audio/wav" });
    service.answer ("GET", pollPath, { 200, completedJob() });
    tick();
    pumpMessagesUntil ([this] { return ! errors.isEmpty(); }, 10000);
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].contains (results.get().getChildFile ("blocked").getFullPathName())) << errors[0];
    // The error must carry the folder's full path and also a fixed phrase of the handler's
    // message.
    EXPECT_TRUE (errors[0].contains (juce::String (juce::CharPointer_UTF8 ("唯讀")))) << errors[0];
}

TEST_F (WavHandlerTest, ASilentServiceNeverHoldsTheWindowAndAPollGivesUpWithinTheTimeOut)
{
    createJob();
    // The poll request is never answered.
    service.stall ("GET", pollPath);

    handler.timerCallback();

    // The message loop runs on while the poll waits.
    auto ranMeanwhile = false;
    // The async call runs during the 100 ms pump only if the poll does not block the message
    // thread; an empty errors list shows it ran before the poll gave up.
    juce::MessageManager::callAsync ([&] { ranMeanwhile = errors.isEmpty(); });
    pumpMessagesFor (100);
    EXPECT_TRUE (ranMeanwhile);

    // Three attempts share one time-out: the whole poll gives up after about 5 s, not 15 s.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! errors.isEmpty(); }, 9000));
    EXPECT_EQ (errors, juce::StringArray ({ "get vocal failed, uid: a1" }));
}

TEST_F (WavHandlerTest, AStalledDownloadFailsAndLeavesNoFileToDrag)
{
    jobWithAStalledDownload();

    tick();
    // Allows 12 s for the stalled download to give up and report.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! errors.isEmpty(); }, 12000));

    EXPECT_EQ (errors, juce::StringArray ({ "download failed" }));
    // No partial file may remain, and showLoadedWav must not then mark anything ready.
    EXPECT_TRUE (resultFiles().isEmpty()) << resultFiles()[0].getFullPathName();
    handler.showLoadedWav();
    EXPECT_FALSE (handler.wavReady);
    EXPECT_LT (progress.load(), 1.0);
}

TEST_F (WavHandlerTest, CancelEndsTheDownloadLeavesNoFileAndKeepsTheLoadedWav)
{
    // A WAV loaded beforehand must still be loaded after the cancel.
    const auto earlier = results.get().getChildFile ("earlier_0.wav");
    earlier.replaceWithData (TestWav::sine (0.5).getData(), TestWav::sine (0.5).getSize());
    handler.loadWavFile (earlier.getFullPathName());

    jobWithAStalledDownload();
    tick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return handler.download.isThreadRunning(); }, 5000));
    // The extra 200 ms lets part of the stalled body arrive, so the cancel hits a download already
    // under way.
    pumpMessagesFor (200);

    handler.cancel();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! handler.download.isThreadRunning(); }, 1000));
    pumpMessagesFor (50);

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
    // Only the earlier file is left; the cancelled download wrote nothing that stayed.
    EXPECT_EQ (resultFiles(), juce::Array<juce::File> ({ earlier }));
    EXPECT_TRUE (handler.wavReady);
    EXPECT_EQ (handler.wavPath, earlier.getFullPathName());
}

TEST_F (WavHandlerTest, AJobMadeForACancelledRequestIsDroppedOnceItsAnswerComes)
{
    // The service accepts the drop of job a1 with an empty 204 answer.
    service.answer ("DELETE", deletePath, { 204, "" });

    FakeService::Answer slow { 201, R"({"uid": "a1", "status": "pending"})" };
    slow.delayMs = 400;

    // Cancelled while the service is still making the job, and after its answer was
    // already queued on the message thread.
    for (const auto answerQueued : { false, true })
    {
        SCOPED_TRACE (answerQueued ? "answer queued" : "answer on its way");
        // In the queued case the answer comes at once, so the worker finishes and posts it. In the
        // other case the 400 ms delay keeps the worker waiting on the service.
        service.answer ("POST", createPath, answerQueued ? FakeService::Answer { 201, slow.body } : slow);
        const auto before = service.requestCount();
        const auto deletesBefore = deletes();
        handler.generate (createVocalRequest {});

        // Waits without handling messages, so a queued answer stays queued.
        for (int waited = 0; waited < 5000 && (answerQueued ? handler.isThreadRunning() : service.requestCount() == before); waited += 5)
            juce::Thread::sleep (5);

        // In both cases the create request has reached the service, and the worker is still
        // running only while the answer is on its way.
        ASSERT_GT (service.requestCount(), before);
        ASSERT_EQ (handler.isThreadRunning(), ! answerQueued);

        // Each round must end with exactly one more DELETE of a1, counted from deletesBefore.
        handler.cancel();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return deletes() == deletesBefore + 1; }, 5000));
        pumpMessagesFor (100);

        // The late uid is never reported as a created job, and no polling starts for it.
        EXPECT_TRUE (created.isEmpty());
        EXPECT_FALSE (handler.isTimerRunning());
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
        EXPECT_FALSE (handler.isGenerating());
    }
}

TEST_F (WavHandlerTest, CancelAndANewGenerateTellTheServiceToDropTheJob)
{
    service.answer ("DELETE", deletePath, { 204, "" });

    createJob();
    // Cancelling a live job drops it on the service once.
    handler.cancel();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return deletes() == 1; }, 5000));

    createJob();
    service.answer ("POST", createPath, { 201, R"({"uid": "b2", "status": "pending"})" });
    // A new generate over the live second a1 job drops that job too, which brings the a1 deletes
    // to two, and b2 is still created.
    handler.generate (createVocalRequest {});
    EXPECT_TRUE (pumpMessagesUntil ([&] { return deletes() == 2 && created.contains ("b2"); }, 5000));
}

TEST_F (WavHandlerTest, TheLastWavIsLoadedAtStartOrReportedMissing)
{
    // An empty path is ignored without an error.
    handler.loadWavFile ({});
    EXPECT_TRUE (errors.isEmpty());

    handler.loadWavFile (results.get().getChildFile ("gone.wav").getFullPathName());
    EXPECT_EQ (errors, juce::StringArray ({ "wav file not found" }));

    // Files that exist but give no audio: not a WAV, a folder, and a socket, which
    // cannot be opened at all (like a file without read permission).
    const auto notWav = results.get().getChildFile ("text.wav");
    notWav.replaceWithText ("not audio");
    const auto folder = results.get().getChildFile ("folder.wav");
    folder.createDirectory();
    const auto socketFile = results.get().getChildFile ("socket.wav");
    // A Unix socket bound at a path gives a directory entry that cannot be opened as a file.
    const auto socketFd = socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the buffer holds; the zero-initialised address keeps the
    // path terminated.
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (bind (socketFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    for (const auto& file : { notWav, folder, socketFile })
    {
        errors.clear();
        handler.loadWavFile (file.getFullPathName());
        // All three cases give the same reader error and leave nothing ready.
        EXPECT_EQ (errors, juce::StringArray ({ "failed to create reader" })) << file.getFileName();
        EXPECT_FALSE (handler.wavReady);
    }

    close (socketFd);
}

TEST_F (WavHandlerTest, TheWavIsDraggedOutOnlyWhenReady)
{
    juce::StringArray dragged;
    // Records the files instead of starting a system drag, and reports the drag as started.
    handler.startExternalDrag = [&] (const juce::StringArray& files, juce::Component*) {
        dragged = files;
        return true;
    };

    // Before a WAV is loaded, a press starts no drag.
    handler.mouseDown (mouseEventOn (handler, { 5.0f, 5.0f }));
    EXPECT_TRUE (dragged.isEmpty());

    juce::Image blank (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (blank);
        handler.paintEntireComponent (g, true);
    }
    // The centre pixel stays fully transparent, so nothing is painted while no WAV is ready.
    EXPECT_EQ (blank.getPixelAt (60, 15).getAlpha(), 0);

    const auto wav = results.get().getChildFile ("take_0.wav");
    wav.replaceWithData (TestWav::sine (0.5).getData(), TestWav::sine (0.5).getSize());
    handler.loadWavFile (wav.getFullPathName());
    ASSERT_TRUE (handler.wavReady);

    handler.mouseDown (mouseEventOn (handler, { 5.0f, 5.0f }));
    EXPECT_EQ (dragged, juce::StringArray (wav.getFullPathName()));

    juce::Image shown (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (shown);
        handler.paintEntireComponent (g, true);
    }
    // Once a WAV is ready, the pixel at (3, 15) is painted black.
    EXPECT_EQ (shown.getPixelAt (3, 15), juce::Colours::black);
}

// In the 120 by 25 box the window gives it, the mark says all its words, out of date or not.
TEST_F (WavHandlerTest, TheDragMarkIsShownWholeInItsBox)
{
    handler.setSize (120, 25);
    const auto wav = results.get().getChildFile ("take_0.wav");
    wav.replaceWithData (TestWav::sine (0.5).getData(), TestWav::sine (0.5).getSize());
    // The WAV is tied to score a; the handler reports it out of date whenever the current score
    // differs.
    handler.loadWavFile (wav.getFullPathName(), "score a");
    handler.setCurrentScore ("score a");

    for (const auto outOfDate : { false, true })
    {
        handler.setCurrentScore (outOfDate ? "score b" : "score a");
        ASSERT_EQ (handler.isOutOfDate(), outOfDate);

        auto glyphs = handler.markGlyphs();
        juce::String shown;
        // Whitespace glyphs are skipped, so the check compares the words and not the spacing.
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        EXPECT_EQ (shown, outOfDate ? "DragtoExport(outofdate)" : "DragtoExport");
        // Half a pixel of slack allows for rounding of the glyph outlines.
        EXPECT_TRUE (handler.getLocalBounds().toFloat().expanded (0.5f).contains (glyphs.getBoundingBox (0, -1, true))) << glyphs.getBoundingBox (0, -1, true).toString();
    }
}

TEST_F (WavHandlerTest, ACancelledRequestStaysCancelledAndTheNextOneFollows)
{
    FakeService::Answer stalled;
    stalled.stall = true;
    // The first create is given the stalled answer and the next one the b2 job.
    service.answer ("POST", createPath, { stalled, { 201, R"({"uid": "b2", "status": "pending"})" } });
    service.answer ("GET", "/music/api/plugin/v1/vocal/b2", { 200, R"({"uid": "b2", "status": "pending"})" });

    handler.generate (createVocalRequest {});
    // Waits until the first create has reached the service, so the cancel lands while the worker
    // is waiting.
    pumpMessagesUntil ([this] { return service.requestCount() == 1; }, 5000);
    handler.cancel();

    // Generate again while the worker still waits for the first answer.
    createVocalRequest second;
    second.model = "zh_tw_female_2";
    handler.generate (second);

    // The first answer (a failure, after the stall) is ignored; the second request goes out.
    service.releaseStalls();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! created.isEmpty() || ! errors.isEmpty(); }, 20000));

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString (", ");
    EXPECT_EQ (created, juce::StringArray ({ "b2" }));
    const auto creates = service.requestsTo (createPath);
    ASSERT_EQ (creates.size(), 2u);
    // Both creates went out, and only the second carries the model of the second request.
    EXPECT_NE (creates[1].body.find ("zh_tw_female_2"), std::string::npos);
}
