/*
 * Tests a VocalService run inside the test process through ServiceFixture. The fixture provides
 * `client`, `service` and the `data` folder, along with `postScore`, `waitForJob`, `jsonOf`, and
 * `options()` with `startService()` to run again with changed settings. The tests cover client
 * version checks, a job's path from pending to completed and its WAV, which Host names are
 * answered, cancelling, dropping unpolled jobs, retention, and the error document every refusal
 * carries, with its status, code and messages. They also cover readings, MIDI conversion, queue
 * limits, restarts, idle and slow connections, and polls that wait. `scoreOf` and `longScore`
 * build scores, `RawConnection` sends partial requests, and `expectErrorDocument` checks the shape
 * of the error document.
 */
#include "support/MidiBytes.h"
#include "support/ScoreBuilder.h"
#include "support/ServiceFixture.h"
#include "support/Utf8.h"

#include "score/ScoreJson.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Note i starts at i × ticksPerNote and lasts three quarters of it, with its pitch cycling 60 to
// 66. For example, scoreOf (6) gives notes at 0, 480, …, 2400, the last ending at 2400 + 360 =
// 2760 ticks.
juce::String scoreOf (int notes, int ticksPerNote = 480, const juce::String& model = kDefaultVoiceModel)
{
    ScoreBuilder score (480, model);
    // The string holds 11 characters, and note i sings character i % 11, so longer scores repeat
    // the words.
    const auto words = utf8 ("我愛你好的啊是天上大家");

    for (int i = 0; i < notes; ++i)
        score.note (i * ticksPerNote, i * ticksPerNote + ticksPerNote * 3 / 4, juce::String::charToString (words[i % words.length()]), 60 + i % 7);

    return vocalRequestToJsonText (score.request);
}

// A connection to the service on a raw socket, for clients that send little or nothing.
class RawConnection
{
public:
    // The socket is already created by the member initializer when this body runs. A failed
    // connect throws nothing and only leaves `connected` false, which each test asserts.
    explicit RawConnection (int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((std::uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        connected = ::connect (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }

    ~RawConnection() { ::close (socket); }

    // Succeeds only if every byte goes out in one call. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of SIGPIPE.
    bool send (const std::string& bytes) { return ::send (socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size(); }

    // What arrives within `timeoutMs`, up to the peer's close or, when given, `enough`.
    std::string receive (int timeoutMs, const std::string& enough = {})
    {
        std::string text;
        pollfd waiting { socket, POLLIN, 0 };

        // `timeoutMs` bounds each wait for data, not the whole call. The loop ends when `enough`
        // has arrived, when a wait passes with nothing, or when the connection ends or fails.
        while ((enough.empty() || text.find (enough) == std::string::npos) && ::poll (&waiting, 1, timeoutMs) > 0)
        {
            char buffer[4096];
            const auto got = ::recv (socket, buffer, sizeof (buffer), 0);

            if (got <= 0)
            {
                // Only an orderly close, where recv returns 0, counts as closed by the peer; a
                // recv error leaves the flag false.
                closedByPeer = got == 0;
                break;
            }

            text.append (buffer, (size_t) got);
        }

        return text;
    }

    bool connected = false;
    bool closedByPeer = false;

private:
    int socket = ::socket (AF_INET, SOCK_STREAM, 0);
};

// Twelve and a half minutes of quarter notes: seconds of rendering.
juce::String longScore() { return scoreOf (3000, 240); }

// Every error reply carries the error document with its own status and a message.
void expectErrorDocument (const httplib::Result& result, int status, int externalCode, const char* messagePart = "")
{
    // ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // missing reply and records the failure.
    ASSERT_TRUE (result);
    EXPECT_EQ (result->status, status);
    const auto document = ServiceFixture::jsonOf (result);
    // The document repeats the HTTP status in its own "statusCode" field.
    EXPECT_EQ ((int) document["statusCode"], status);
    EXPECT_EQ ((int) document["externalCode"], externalCode);
    EXPECT_TRUE (document["externalMessage"].toString().isNotEmpty());
    // With the default empty part, any message passes the check.
    EXPECT_TRUE (document["message"].toString().contains (messagePart)) << document["message"].toString();
}

using VocalServiceTest = ServiceFixture;

// The lowest version accepted here is 0.11.2, compared part by part as numbers. So 0.11.10 passes
// while 0.2.10 is too old (426). A version without exactly three numeric parts, or with a part too
// large, is malformed (400).
TEST_F (VocalServiceTest, VerificationAcceptsTheMinimumVersionAndLaterOnly)
{
    const struct
    {
        const char* version;
        int status;
    } cases[] = {
        { "0.11.2", 200 },
        { "0.11.3", 200 },
        { "0.12.0", 200 },
        { "1.0.0", 200 },
        { "0.11.10", 200 },
        { "0.11.1", 426 },
        { "0.10.99", 426 },
        { "0.2.10", 426 },
        { "0.0.0", 426 },
        { "1.2", 400 },
        { "1.2.3.4", 400 },
        { "a.b.c", 400 },
        { "1..2", 400 },
        { "1.2.-3", 400 },
        { "", 400 },
        { "99999999999.0.0", 400 },
    };

    for (const auto& c : cases)
    {
        const auto result = client->Get (path ("/v1/verification/" + std::string (c.version)).c_str());
        ASSERT_TRUE (result) << c.version;
        EXPECT_EQ (result->status, c.status) << c.version;

        if (c.status == 426)
        {
            // Every too-old reply carries the same fixed text as its externalMessage.
            EXPECT_EQ (jsonOf (result)["externalMessage"].toString(), utf8 ("版本過舊，請至官網更新至最新版")) << c.version;
        }

        if (c.status != 200)
        {
            EXPECT_EQ ((int) jsonOf (result)["statusCode"], c.status) << c.version;
        }
    }
}

TEST_F (VocalServiceTest, TheMinimumVersionIsAnOption)
{
    // Raising the minimum to 2.0.0 makes 1.9.9 too old, a version that passes under the default.
    auto o = options();
    o.minClientVersion = "2.0.0";
    startService (o);

    EXPECT_EQ (client->Get (path ("/v1/verification/1.9.9").c_str())->status, 426);
    EXPECT_EQ (client->Get (path ("/v1/verification/2.0.0").c_str())->status, 200);
}

TEST_F (VocalServiceTest, AJobGoesFromPendingToCompletedAndItsWavSingsTheScore)
{
    const auto created = postScore (scoreOf (6));
    ASSERT_TRUE (created);
    ASSERT_EQ (created->status, 201);
    const auto job = jsonOf (created);
    const auto uid = job["uid"].toString();

    // The uid is 32 lowercase hexadecimal characters, the same form the tests use for unknown
    // uids.
    EXPECT_EQ (uid.length(), 32);
    EXPECT_TRUE (uid.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (job["status"].toString(), "pending");
    // "path" stays empty until the WAV exists.
    EXPECT_EQ (job["path"].toString(), "");

    for (const auto* stamp : { "createdAt", "updatedAt" })
    {
        const auto text = job[stamp].toString();
        // 24 characters fits the shape YYYY-MM-DDTHH:MM:SS.mmmZ, in UTC with milliseconds.
        EXPECT_EQ (text.length(), 24) << text;
        EXPECT_TRUE (text.endsWith ("Z") && text[10] == 'T') << text;
        // Both stamps must be within a minute of the test's clock.
        EXPECT_LT (std::abs (juce::Time::fromISO8601 (text).toMilliseconds() - juce::Time::currentTimeMillis()), 60000) << text;
    }

    juce::StringArray seen;
    // waitForJob fills `seen` with the statuses it observed. None of them may fall outside the
    // three normal ones.
    const auto done = waitForJob (uid, seen);
    ASSERT_EQ (done["status"].toString(), "completed");
    for (const auto& status : seen)
        EXPECT_TRUE (juce::StringArray ({ "pending", "ongoing", "completed" }).contains (status)) << status;
    EXPECT_GE (juce::Time::fromISO8601 (done["updatedAt"].toString()).toMilliseconds(), juce::Time::fromISO8601 (done["createdAt"].toString()).toMilliseconds());

    // Its phrases are kept for the next time the score is sung.
    EXPECT_GT (data.get().getChildFile ("phrases").getNumberOfChildFiles (juce::File::findFiles, "*.phrase"), 0);

    // "path" is an absolute URL built with this service's host and port.
    const auto url = done["path"].toString();
    const auto expectedStart = "http://127.0.0.1:" + juce::String (service->port()) + "/music/api/plugin/";
    EXPECT_TRUE (url.startsWith (expectedStart)) << url;

    // Keeps only what follows ":port" in the URL, so the same client can fetch the WAV.
    const auto wav = client->Get (url.fromFirstOccurrenceOf (":" + juce::String (service->port()), false, false).toRawUTF8());
    ASSERT_TRUE (wav);
    EXPECT_EQ (wav->status, 200);
    EXPECT_EQ (wav->get_header_value ("Content-Type"), "audio/wav");
    // A Content-Length equal to the received size means the whole file was sent.
    EXPECT_EQ (wav->get_header_value ("Content-Length"), std::to_string (wav->body.size()));

    // Six notes of 480 ticks at 120 bpm, the last ending at 5 * 480 + 360 ticks: 2.875 s.
    juce::WavAudioFormat format;
    // MemoryInputStream with false reads the reply body in place without copying it. Passing true
    // lets the reader delete the stream if it cannot open it.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (wav->body.data(), wav->body.size(), false), true));
    ASSERT_NE (reader, nullptr);
    // The WAV must run half a second past the last note's end, within 10 ms.
    EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, 2.875 + 0.5, 0.01);
}

TEST_F (VocalServiceTest, TheWavAddressFollowsTheHostTheClientUsed)
{
    const auto uid = jsonOf (postScore (scoreOf (1)))["uid"].toString();
    juce::StringArray seen;
    ASSERT_EQ (waitForJob (uid, seen)["status"].toString(), "completed");

    // With "localhost" in the Host header, the WAV address uses localhost and keeps the port.
    httplib::Headers viaName { { "Host", "localhost:" + std::to_string (service->port()) } };
    const auto named = jsonOf (client->Get (path ("/v1/vocal/" + uid.toStdString()).c_str(), viaName));
    EXPECT_EQ (named["path"].toString(), "http://localhost:" + juce::String (service->port()) + "/music/api/plugin/v1/files/" + uid + ".wav");

    httplib::Headers viaLoopback { { "Host", "127.0.0.5:" + std::to_string (service->port()) } };
    const auto loopback = jsonOf (client->Get (path ("/v1/vocal/" + uid.toStdString()).c_str(), viaLoopback));
    EXPECT_TRUE (loopback["path"].toString().startsWith ("http://127.0.0.5:")) << loopback["path"].toString();
}

// A web page whose own name resolves to 127.0.0.1 (DNS rebinding) sends its name as the
// Host: only loopback names and the public name the service was given are answered.
TEST_F (VocalServiceTest, OnlyLoopbackHostsAndThePublicNameAreAnswered)
{
    // Returns 0 when no reply arrives, which fails both loops below.
    const auto port = ":" + std::to_string (service->port());
    const auto status = [&] (const std::string& host) {
        httplib::Headers headers { { "Host", host } };
        const auto reply = client->Get (path ("/v1/verification/0.11.2").c_str(), headers);
        return reply ? reply->status : 0;
    };

    // Any 127.x.y.z address, "localhost" in any letter case, and "[::1]" are treated as loopback.
    for (const auto* host : { "127.0.0.1", "localhost", "LOCALHOST", "127.1.2.3", "[::1]" })
        EXPECT_EQ (status (host + port), 200) << host;

    for (const auto* host : { "attacker.example", "127.0.0.1.attacker.example", "localhost.attacker.example", "128.0.0.1", "127.0.0.256", "studio.lan" })
        EXPECT_EQ (status (host + port), 421) << host;

    httplib::Headers rebound { { "Host", "attacker.example" + port } };
    // A job posted under a refused Host gets the error document with code 42101, and no WAV
    // appears in the data folder.
    expectErrorDocument (client->Post (path ("/v1/vocal").c_str(), rebound, scoreOf (1).toStdString(), "application/json"), 421, 42101);
    EXPECT_EQ (data.get().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 0);

    auto o = options();
    // The public host name adds "studio.lan" to the names answered; other names are still refused.
    o.publicHost = "studio.lan";
    startService (o);
    EXPECT_EQ (status ("studio.lan:" + std::to_string (service->port())), 200);
    EXPECT_EQ (status ("attacker.example:" + std::to_string (service->port())), 421);
}

TEST_F (VocalServiceTest, CancelStopsTheRenderAtOnceAndFreesItsPlace)
{
    auto o = options();
    // A queue of two leaves room for both jobs below.
    o.maxQueued = 2;
    startService (o);

    // Several seconds of rendering, and one waiting behind it.
    const auto first = jsonOf (postScore (longScore()))["uid"].toString();
    const auto second = jsonOf (postScore (scoreOf (2)))["uid"].toString();
    const auto statusOf = [&] (const juce::String& uid) { return jsonOf (client->Get (path ("/v1/vocal/" + uid.toStdString()).c_str()))["status"].toString(); };

    // Waits up to 10 s, in 5 ms steps, until the long job is rendering, so the cancel hits a
    // running render rather than a waiting job.
    for (int waited = 0; waited < 10000 && statusOf (first) != "ongoing"; waited += 5)
        juce::Thread::sleep (5);

    // Cancelling answers 204 and leaves the job in place with status "error", not removed.
    const auto cancelled = client->Delete (path ("/v1/vocal/" + first.toStdString()).c_str());
    ASSERT_TRUE (cancelled);
    EXPECT_EQ (cancelled->status, 204);
    EXPECT_EQ (statusOf (first), "error");

    // The one worker is free within about half a second: the next job starts.
    const auto deleted = juce::Time::getMillisecondCounter();
    // Times how long the second job stays pending after the cancel, capped at 5 s. More than 1.5 s
    // means the render went on after the cancel.
    while (statusOf (second) == "pending" && juce::Time::getMillisecondCounter() - deleted < 5000)
        juce::Thread::sleep (5);
    EXPECT_LT (juce::Time::getMillisecondCounter() - deleted, 1500u);

    juce::StringArray seen;
    EXPECT_EQ (waitForJob (second, seen)["status"].toString(), "completed");
    // The cancelled render leaves no WAV behind.
    EXPECT_FALSE (data.get().getChildFile (first + ".wav").exists());

    // A cancelled job takes no place in the queue; a finished one stays as it is.
    EXPECT_EQ (postScore (scoreOf (1))->status, 201);
    // DELETE on a completed job still answers 204, but the job keeps its "completed" status.
    EXPECT_EQ (client->Delete (path ("/v1/vocal/" + second.toStdString()).c_str())->status, 204);
    EXPECT_EQ (statusOf (second), "completed");
    expectErrorDocument (client->Delete (path ("/v1/vocal/0123456789abcdef0123456789abcdef").c_str()), 404, 40401);
}

TEST_F (VocalServiceTest, AJobNobodyPollsIsDropped)
{
    auto o = options();
    // A job unpolled for more than 0.5 s is dropped.
    o.abandonSeconds = 0.5;
    startService (o);

    // The one worker renders the first job, which is polled; the second waits behind it
    // and nobody asks for it.
    const auto watched = jsonOf (postScore (longScore()))["uid"].toString();
    const auto forgotten = jsonOf (postScore (longScore()))["uid"].toString();
    const auto statusOf = [&] (const juce::String& uid) { return jsonOf (client->Get (path ("/v1/vocal/" + uid.toStdString()).c_str()))["status"].toString(); };

    // Polls the watched job every 100 ms for about 1.6 s, well within its 0.5 s limit. The
    // forgotten job goes unasked all that time, more than three times the limit.
    for (int waited = 0; waited < 1600; waited += 100)
    {
        EXPECT_NE (statusOf (watched), "error");
        juce::Thread::sleep (100);
    }

    EXPECT_EQ (statusOf (forgotten), "error");
}

TEST_F (VocalServiceTest, FinishedJobsAndTheirWavsGoAfterTheirTimeAndBeyondTheStorageLimit)
{
    auto o = options();
    // 1/3600 of an hour is one second. The 3 s sleep below leaves room for the service to remove
    // the job.
    o.keepHours = 1.0 / 3600.0; // one second
    startService (o);

    const auto uid = jsonOf (postScore (scoreOf (2)))["uid"].toString();
    juce::StringArray seen;
    ASSERT_EQ (waitForJob (uid, seen)["status"].toString(), "completed");
    ASSERT_TRUE (data.get().getChildFile (uid + ".wav").existsAsFile());

    juce::Thread::sleep (3000);
    // An expired job is gone from the store (404 with code 40401), and its WAV is deleted from the
    // folder.
    expectErrorDocument (client->Get (path ("/v1/vocal/" + uid.toStdString()).c_str()), 404, 40401);
    EXPECT_FALSE (data.get().getChildFile (uid + ".wav").exists());

    // Each WAV takes about 0.6 MB (7 s of audio): one megabyte holds one of them.
    o.keepHours = 24.0;
    // scoreOf (4, 1680) ends at 3 × 1680 + 1260 = 6300 ticks, which at 480 ticks a beat and 120
    // bpm is 6.5625 s. Adding half a second gives about 7 s of audio.
    o.maxStorageMb = 1;
    startService (o);
    juce::StringArray uids;

    // The jobs run one after another. After three of them, only the newest WAV fits within the 1
    // MB limit, and the two older jobs are removed, job and file alike.
    for (int i = 0; i < 3; ++i)
    {
        uids.add (jsonOf (postScore (scoreOf (4, 1680)))["uid"].toString());
        ASSERT_EQ (waitForJob (uids[i], seen)["status"].toString(), "completed");
    }

    EXPECT_EQ (client->Get (path ("/v1/vocal/" + uids[0].toStdString()).c_str())->status, 404);
    EXPECT_EQ (client->Get (path ("/v1/vocal/" + uids[1].toStdString()).c_str())->status, 404);
    EXPECT_EQ (client->Get (path ("/v1/vocal/" + uids[2].toStdString()).c_str())->status, 200);
    EXPECT_EQ (data.get().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 1);
}

TEST_F (VocalServiceTest, AWavRemovedWhileItIsSentArrivesWhole)
{
    const auto uid = jsonOf (postScore (scoreOf (8)))["uid"].toString();
    juce::StringArray seen;
    ASSERT_EQ (waitForJob (uid, seen)["status"].toString(), "completed");
    const auto file = data.get().getChildFile (uid + ".wav");
    juce::MemoryBlock expected;
    ASSERT_TRUE (file.loadFileAsData (expected));

    std::string received;
    // The receiver deletes the file when the first chunk arrives. The full byte count and content
    // must still come through, and the file is gone afterwards.
    const auto reply = client->Get (path ("/v1/files/" + uid.toStdString() + ".wav").c_str(), [&] (const char* bytes, size_t length) {
        // As retention would, in the middle of the transfer.
        if (received.empty())
            file.deleteFile();

        received.append (bytes, length);
        return true;
    });

    ASSERT_TRUE (reply);
    EXPECT_EQ (reply->status, 200);
    EXPECT_FALSE (file.exists());
    ASSERT_EQ (received.size(), expected.getSize());
    EXPECT_EQ (std::memcmp (received.data(), expected.getData(), received.size()), 0);
}

TEST_F (VocalServiceTest, LimitsTheUserCanMendAreToldInTheirWords)
{
    // 10,001 notes is one over the note limit. 30 ticks a note keeps the score short, so only the
    // count can be what is refused.
    expectErrorDocument (postScore (scoreOf (10001, 30)), 422, 42201, "notes");
    EXPECT_TRUE (jsonOf (postScore (scoreOf (10001, 30)))["externalMessage"].toString().contains (utf8 ("音符太多")));

    // One note spanning 1,440,000 ticks (three quarters of 480 × 4000) is refused as too long,
    // with the same 422 status.
    const auto long_ = jsonOf (postScore (scoreOf (1, 480 * 4000)));
    EXPECT_EQ ((int) long_["statusCode"], 422);
    EXPECT_TRUE (long_["externalMessage"].toString().contains (utf8 ("太長"))) << long_["externalMessage"].toString();

    // An upload over every limit is still a MIDI file too large, not a score.
    httplib::MultipartFormDataItems form { { "midiFile", std::string (6 * 1024 * 1024, 'M'), "song.mid", "audio/midi" } };
    // A 6 MiB upload is refused as a MIDI file too large (41302), not a body too large (41301).
    expectErrorDocument (client->Post (path ("/v1/midi/convert").c_str(), form), 413, 41302);
}

TEST_F (VocalServiceTest, TemporaryWavsOfLiveProcessesSurviveAStart)
{
    // The service is stopped first, so the files are in place before the next start looks at the
    // folder.
    service.reset();
    const auto dead = data.get().getChildFile ("0123456789abcdef0123456789abcdef_temp999999999-1f.wav");
    // The number after "_temp" is a process id. The live one is the test process's parent, and
    // 999999999 is used for a process that is not running. The start deletes only the dead one's
    // file.
    const auto alive = data.get().getChildFile ("0123456789abcdef0123456789abcdef_temp" + juce::String (getppid()) + "-2e.wav");
    dead.replaceWithText ("RIFF");
    alive.replaceWithText ("RIFF");

    startService (options());

    EXPECT_FALSE (dead.exists());
    EXPECT_TRUE (alive.existsAsFile());
}

TEST_F (VocalServiceTest, BadRequestsGetTheirStatusAndErrorDocument)
{
    // A score sent as text/plain is refused on its Content-Type before its body is read, with 415.
    expectErrorDocument (postScore (scoreOf (1), "text/plain"), 415, 41501, "Content-Type");
    expectErrorDocument (postScore ("not json"), 400, 40001);
    expectErrorDocument (postScore ("[1, 2]"), 400, 40001);
    // A body that is not valid UTF-8 is refused with a message naming UTF-8.
    expectErrorDocument (client->Post (path ("/v1/vocal").c_str(), std::string ("{\"a\": \"\xff\xe6\x88"), "application/json"), 400, 40001, "UTF-8");
    // 100,000 nested arrays go past the depth limit, so the message says the body nests deeper
    // than allowed.
    expectErrorDocument (postScore (juce::String::repeatedString ("[", 100000)), 400, 40001, "nests deeper");
    // A million and one empty objects, and below 1,500,001 numbers, both go past the count limit
    // on values.
    expectErrorDocument (postScore ("[" + juce::String::repeatedString ("{},", 1000000) + "{}]"), 400, 40001, "more objects or values");
    expectErrorDocument (postScore ("[" + juce::String::repeatedString ("0,", 1500000) + "0]"), 400, 40001, "more objects or values");
    // Schema errors name the field by its full path, such as instruments[0].notes[0].pitch, and
    // get 422 rather than 400.
    expectErrorDocument (postScore (scoreOf (1).replace ("\"pitch\": 60", "\"pitch\": 300")), 422, 42201, "instruments[0].notes[0].pitch");
    expectErrorDocument (postScore (scoreOf (1).replace ("zh_tw_male_2", "nobody")), 422, 42201, "voice.model");
    // A number sent as a string is a type error on metadata.ticksPerBeat.
    expectErrorDocument (postScore (scoreOf (1).replace ("\"ticksPerBeat\": 480", "\"ticksPerBeat\": \"480\"")), 422, 42201, "metadata.ticksPerBeat");
    expectErrorDocument (postScore (scoreOf (1).replace ("\"pitch\": 60", "\"pitch\": 60, \"tension\": 1.5")), 422, 42201, "instruments[0].notes[0].tension must be 0 to 1");
    expectErrorDocument (postScore (scoreOf (1).replace ("\"pitch\": 60", "\"pitch\": 60, \"gender\": \"male\"")), 422, 42201, "instruments[0].notes[0].gender is not a number");

    // A 4 MiB string plus its wrapper is just over 4 MiB, and is refused as too large (41301).
    const auto big = "{\"pad\": \"" + juce::String::repeatedString ("x", 4 * 1024 * 1024) + "\"}";
    expectErrorDocument (postScore (big), 413, 41301);
    // 6 MiB that is not JSON still gets 413 rather than 400, so size is checked before parsing.
    expectErrorDocument (postScore (juce::String::repeatedString ("x", 6 * 1024 * 1024)), 413, 41301);

    expectErrorDocument (client->Get (path ("/v1/vocal/0123456789abcdef0123456789abcdef").c_str()), 404, 40401);
    // Dots encoded in a uid are only an unknown job (40401), while encoded slashes match no route
    // at all (40400). Either way, nothing outside the jobs is reached.
    expectErrorDocument (client->Get (path ("/v1/vocal/..%2e%2e").c_str()), 404, 40401);
    expectErrorDocument (client->Get (path ("/v1/vocal/..%2f..%2fjobs.sqlite3").c_str()), 404, 40400);
    // Only job WAVs are served from the files route; "jobs.wav" is refused with 40401.
    expectErrorDocument (client->Get (path ("/v1/files/jobs.wav").c_str()), 404, 40401);
    expectErrorDocument (client->Get (path ("/v1/nothing").c_str()), 404, 40400);
}

TEST_F (VocalServiceTest, ReadingsComeForEachWordInItsContextWithItsCharactersChoices)
{
    // Posts the body to the readings route, as JSON unless another type is given.
    const auto post = [this] (const juce::String& body, const char* type = "application/json") {
        return client->Post (path ("/v1/readings").c_str(), body.toStdString(), type);
    };
    // Turns a JSON array into strings for comparison.
    const auto strings = [] (const juce::var& list) {
        juce::StringArray result;
        for (const auto& item : *list.getArray())
            result.add (item.toString());
        return result;
    };

    // 銀行 reads 行 as háng; a word that is none, and a Latin letter, read as nothing.
    const auto answered = post (utf8 (R"({"words": ["我", "去", "銀", "行", "", "a", "都"]})"));
    ASSERT_TRUE (answered);
    ASSERT_EQ (answered->status, 200);
    const auto answer = jsonOf (answered);
    // Each word is read in its context, so 行 after 銀 reads as hang2. The empty word and the Latin
    // "a" read as empty strings.
    EXPECT_EQ (strings (answer["readings"]), juce::StringArray ({ "wo3", "qu4", "yin2", "hang2", "", "", "dou1" }));

    // The service returns one list of choices for each word, seven here. 行 offers both of its
    // readings, and the empty word offers none.
    const auto& choices = *answer["choices"].getArray();
    ASSERT_EQ (choices.size(), 7);
    EXPECT_TRUE (strings (choices[3]).contains ("xing2") && strings (choices[3]).contains ("hang2")) << strings (choices[3]).joinIntoString (" ");
    EXPECT_TRUE (strings (choices[4]).isEmpty());
    EXPECT_EQ (strings (choices[6])[0], "dou1");

    // A held syllable between two words leaves them one word, as it is sung.
    const auto held = post (utf8 (R"({"words": ["銀", "-", "行"]})"));
    ASSERT_TRUE (held);
    // The "-" reads as nothing and does not separate 銀 and 行, which still read as one word.
    EXPECT_EQ (strings (jsonOf (held)["readings"]), juce::StringArray ({ "yin2", "", "hang2" }));

    // Shape errors get 40006 and name the field. 10,001 words is one over the limit.
    expectErrorDocument (post (R"({"words": ["a"]})", "text/plain"), 415, 41501);
    expectErrorDocument (post ("[1]"), 400, 40001);
    expectErrorDocument (post (R"({"text": "a"})"), 400, 40006, "\"words\" must be an array");
    expectErrorDocument (post (R"({"words": ["a", 3]})"), 400, 40006, "words[1] must be a string");
    expectErrorDocument (post ("{\"words\": [" + juce::String::repeatedString ("\"a\",", 10000) + "\"a\"]}"), 400, 40006, "more than 10000");
}

TEST_F (VocalServiceTest, AChosenReadingIsSungAndOneMandarinDoesNotHaveIsRefusedNamingTheNote)
{
    const auto withReading = [] (const juce::String& reading) {
        ScoreBuilder score (480);
        score.note (0, 480, utf8 ("他"), 60);
        score.note (480, 960, utf8 ("還"), 62);
        // Sets the reading on the second note only, so refusals must name notes[1].
        score.request.instruments.getReference (0).notes.getReference (1).reading = reading;
        return vocalRequestToJsonText (score.request);
    };

    // The reading is written into the score's JSON as given.
    EXPECT_TRUE (withReading ("huan2").contains ("\"reading\": \"huan2\""));
    // A reading with a tone mark is accepted as well as one with a tone number.
    const auto created = postScore (withReading (utf8 ("huán")));
    ASSERT_TRUE (created);
    EXPECT_EQ (created->status, 201);

    // A bad tone number, a syllable Mandarin does not have, and a space inside a reading are each
    // refused. The user message counts notes from one, so notes[1] is the 2nd note.
    for (const auto* bad : { "huan9", "xyz", "hu an2" })
    {
        const auto refused = postScore (withReading (bad));
        expectErrorDocument (refused, 400, 40005, "instruments[0].notes[1].reading");
        EXPECT_TRUE (jsonOf (refused)["externalMessage"].toString().contains (utf8 ("第 2 個音符的讀音"))) << jsonOf (refused)["externalMessage"].toString();
    }

    // A reading of the wrong type is a score that cannot be read (422 with code 42201), not a bad
    // reading (400).
    expectErrorDocument (postScore (withReading ("huan2").replace ("\"reading\": \"huan2\"", "\"reading\": 2")), 422, 42201, "reading");
}

// A note's own vibrato and portamento go through as set; a value out of its range is a
// bad request naming the key and the range, in the user's words too; a wrong type is a
// score that cannot be read.
TEST_F (VocalServiceTest, ANotesVibratoAndPortamentoAreTakenOrRefusedNamingTheKey)
{
    const auto withExpression = [] (std::optional<noteVibrato> vibrato, std::optional<notePortamento> portamento) {
        ScoreBuilder score (480);
        score.note (0, 480, utf8 ("他"), 60);
        score.note (480, 1440, utf8 ("還"), 62);
        // Only the second note gets expression, so every refusal names notes[1].
        auto& note = score.request.instruments.getReference (0).notes.getReference (1);
        note.vibrato = vibrato;
        note.portamento = portamento;
        return vocalRequestToJsonText (score.request);
    };

    // Values inside their ranges are accepted as the job's score, with 201.
    const auto taken = postScore (withExpression (noteVibrato { 50.0, 6.0, 0.3 }, notePortamento { 120.0, 40.0 }));
    ASSERT_TRUE (taken);
    EXPECT_EQ (taken->status, 201);

    const struct
    {
        std::optional<noteVibrato> vibrato;
        std::optional<notePortamento> portamento;
        const char* key;
        const char* said;
    } bad[] = {
        { noteVibrato { 120.0, 6.0, 0.3 }, std::nullopt, "instruments[0].notes[1].vibrato.depth must be 0 to 100, not 120", "抖音深度" },
        { noteVibrato { 50.0, 12.0, 0.3 }, std::nullopt, "vibrato.rate must be 3 to 9", "抖音速度" },
        { noteVibrato { 50.0, 6.0, 1.5 }, std::nullopt, "vibrato.start must be 0 to 1", "抖音開始" },
        { std::nullopt, notePortamento { -5.0, 40.0 }, "portamento.in must be 0 to 300", "滑音進入" },
        { std::nullopt, notePortamento { 40.0, 301.0 }, "portamento.out must be 0 to 300", "滑音離開" },
    };

    // Each out-of-range value gets 400 with code 40008. The message gives the key and its range,
    // and the user message names the 2nd note with its own words for that setting.
    for (const auto& c : bad)
    {
        const auto refused = postScore (withExpression (c.vibrato, c.portamento));
        expectErrorDocument (refused, 400, 40008, c.key);
        EXPECT_TRUE (jsonOf (refused)["externalMessage"].toString().contains (utf8 ("第 2 個音符的") + utf8 (c.said))) << jsonOf (refused)["externalMessage"].toString();
    }

    const auto typed = withExpression (noteVibrato {}, std::nullopt);
    // The replace depends on a default-built vibrato writing "depth": 40.0. A string there is a
    // type error, answered with 422.
    expectErrorDocument (postScore (typed.replace ("\"depth\": 40.0", "\"depth\": \"deep\"")), 422, 42201, "vibrato.depth is not a number");
}

TEST_F (VocalServiceTest, TheSongsCurvesAreTakenOrRefusedNamingTheKey)
{
    const auto withCurves = [] (const expressionCurves& curves) {
        ScoreBuilder score (480);
        score.note (0, 480, utf8 ("他"), 60).note (480, 1440, utf8 ("還"), 62);
        score.request.curves = curves;
        return vocalRequestToJsonText (score.request);
    };

    expressionCurves drawn;
    // The points sit on the edges of their ranges, -1200, -24, 12, 0 and 1, so the bounds are
    // inclusive.
    drawn.pitch = juce::Array<curvePoint> { curvePoint { 0, 0.0 }, curvePoint { 960, -1200.0 } };
    drawn.loudness = juce::Array<curvePoint> { curvePoint { 0, -24.0 }, curvePoint { 480, 12.0 } };
    drawn.breathiness = drawn.tension = drawn.gender = juce::Array<curvePoint> { curvePoint { 0, 0.0 }, curvePoint { 1440, 1.0 } };
    const auto taken = postScore (withCurves (drawn));
    ASSERT_TRUE (taken);
    EXPECT_EQ (taken->status, 201);

    const struct
    {
        // A pointer to member chooses which curve each case fills.
        juce::Array<curvePoint> expressionCurves::*lane;
        curvePoint point;
        const char* key;
        const char* said;
    } bad[] = {
        { &expressionCurves::pitch, { 480, 1250.0 }, "curves.pitch[1].value must be -1200 to 1200, not 1250", "音高曲線的第 2 個點須在 -1200 到 1200 之間" },
        { &expressionCurves::loudness, { 480, -30.0 }, "curves.loudness[1].value must be -24 to 12", "響度曲線" },
        { &expressionCurves::breathiness, { 480, 1.5 }, "curves.breathiness[1].value must be 0 to 1", "氣聲曲線" },
        { &expressionCurves::tension, { -1, 0.5 }, "curves.tension[1].tick must not be negative", "張力曲線的第 2 個點不能在歌曲開始之前" },
        { &expressionCurves::gender, { 480, -0.1 }, "curves.gender[1].value must be 0 to 1", "性別曲線" },
    };

    for (const auto& c : bad)
    {
        // Each bad curve starts with a valid point at tick 0, so the bad point is index [1], the
        // "2nd point" in the user message.
        expressionCurves curves;
        (curves.*c.lane).add ({ 0, 0.0 });
        (curves.*c.lane).add (c.point);
        const auto refused = postScore (withCurves (curves));
        expectErrorDocument (refused, 400, 40008, c.key);
        EXPECT_TRUE (jsonOf (refused)["externalMessage"].toString().contains (utf8 (c.said))) << jsonOf (refused)["externalMessage"].toString();
    }

    // Wrong types are refused as the document's other keys are.
    expressionCurves one;
    // A single loudness point gives text that is easy to spoil, one field at a time.
    one.loudness.add ({ 240, 3.0 });
    const auto text = withCurves (one);
    expectErrorDocument (postScore (text.replace ("\"value\": 3.0", "\"value\": \"loud\"")), 422, 42201, "curves.loudness[0].value is not a number");
    expectErrorDocument (postScore (text.replace ("\"tick\": 240", "\"tick\": 240.5")), 422, 42201, "curves.loudness[0].tick is not an integer");
    // The loudness array is moved to an unknown key "x", and loudness becomes a number.
    expectErrorDocument (postScore (text.replace ("\"loudness\": [", "\"loudness\": 3, \"x\": [")), 422, 42201, "curves.loudness is not an array");
}

TEST_F (VocalServiceTest, MidiConversionAnswersAScoreOrItsError)
{
    MidiTrackBytes track;
    // A tempo of 600,000 microseconds a quarter note is 60,000,000 / 600,000 = 100 bpm, which the
    // check below expects.
    track.tempo (0, 600000).lyric (0, "\xa7\xda").on (0, 0, 64).off (480, 0, 64).lyric (0, utf8 ("愛").toStdString()).on (0, 0, 65).off (480, 0, 65).end();
    const auto file = midiFile (1, 480, { track });
    auto convert = [this] (const std::string& name, const std::string& content) {
        httplib::MultipartFormDataItems form { { name, content, "song.mid", "audio/midi" } };
        return client->Post (path ("/v1/midi/convert").c_str(), form);
    };

    const auto reply = convert ("midiFile", file);
    ASSERT_TRUE (reply);
    ASSERT_EQ (reply->status, 200);
    midiConverterResult score;
    // The reply must parse back as a converter result.
    ASSERT_TRUE (jsonToMidiConverterResult (juce::String::fromUTF8 (reply->body.data(), (int) reply->body.size()), score));
    EXPECT_EQ (score.metadata.ticksPerBeat, 480);
    EXPECT_DOUBLE_EQ (score.metadata.tempoChanges[0].tempo, 100.0);
    ASSERT_EQ (score.instruments.size(), 1);
    ASSERT_EQ (score.instruments[0].notes.size(), 2);
    EXPECT_EQ (score.instruments[0].notes[0].word, utf8 ("我"));
    EXPECT_EQ (score.instruments[0].notes[1].word, utf8 ("愛"));

    // Each failure has its own code: 40003 for the wrong form field, 41302 for a file padded with
    // 2 MiB of zeros, 42202 for bytes that are not MIDI or a header alone, and 42203 for a track
    // without notes.
    expectErrorDocument (convert ("other", file), 400, 40003, "midiFile");
    expectErrorDocument (convert ("midiFile", file + std::string (2 * 1024 * 1024, '\0')), 413, 41302);
    expectErrorDocument (convert ("midiFile", "not a midi file"), 422, 42202);
    expectErrorDocument (convert ("midiFile", midiHeader (1, 0, 480)), 422, 42202);
    expectErrorDocument (convert ("midiFile", midiFile (1, 480, { MidiTrackBytes().end() })), 422, 42203);
}

TEST_F (VocalServiceTest, AFullQueueRefusesNewJobs)
{
    auto o = options();
    // A queue of two holds the first long job and one more, so the third is refused.
    o.maxQueued = 2;
    startService (o);

    // Long enough that the first is still rendering when the third arrives.
    const auto long_ = longScore();
    EXPECT_EQ (postScore (long_)->status, 201);
    EXPECT_EQ (postScore (long_)->status, 201);
    const auto refused = postScore (long_);
    expectErrorDocument (refused, 503, 50301);
    // A refusal for a full queue tells the client to retry after 5 seconds.
    EXPECT_EQ (refused->get_header_value ("Retry-After"), "5");
}

TEST_F (VocalServiceTest, AJobStoppedMidRenderIsFinishedByTheNextStart)
{
    const auto uid = jsonOf (postScore (longScore()))["uid"].toString();

    // Waits for "ongoing" so the stop interrupts a render.
    for (int waited = 0; waited < 10000 && jsonOf (client->Get (path ("/v1/vocal/" + uid.toStdString()).c_str()))["status"] != "ongoing"; waited += 5)
        juce::Thread::sleep (5);

    service.reset();
    // Stopping mid-render leaves no finished WAV under the job's name.
    EXPECT_FALSE (data.get().getChildFile (uid + ".wav").exists());

    startService (options());
    juce::StringArray seen;
    EXPECT_EQ (waitForJob (uid, seen)["status"].toString(), "completed");
    EXPECT_TRUE (data.get().getChildFile (uid + ".wav").existsAsFile());
}
} // namespace

// start() returns before the answering loop runs: a request sent at once waits in the
// socket's queue, and a stop at once must still end the loop.
TEST_F (VocalServiceTest, AnswersAtOnceAfterStartAndStopsAtOnceAfterStart)
{
    // Twenty rounds. Even rounds send a request straight after start, and odd rounds destroy the
    // service at once, so both orders are exercised.
    for (int i = 0; i < 20; ++i)
    {
        // A service of its own, separate from the fixture's, started and destroyed in each round.
        VocalService quick (options());
        ASSERT_TRUE (quick.start()) << quick.problem();

        if (i % 2 == 0)
        {
            httplib::Client at ("127.0.0.1", quick.port());
            const auto result = at.Get (path ("/v1/verification/0.11.2").c_str());
            ASSERT_TRUE (result);
            EXPECT_EQ (result->status, 200);
        }
    }
}

namespace
{
// Idle connections and request heads sent halfway hold no thread others need: a new
// request is answered at once while 64 idle and 16 half-sent ones are open, and they are
// closed after a few seconds.
TEST_F (VocalServiceTest, IdleAndSlowConnectionsStarveNobodyAndAreClosed)
{
    std::vector<std::unique_ptr<RawConnection>> idle;

    // 64 connections that send nothing, then 16 that stop partway through a request's headers.
    for (int i = 0; i < 64; ++i)
        idle.push_back (std::make_unique<RawConnection> (service->port()));

    for (int i = 0; i < 16; ++i)
    {
        idle.push_back (std::make_unique<RawConnection> (service->port()));
        idle.back()->send ("GET /music/api/plugin/v1/verification/0.11.2 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }

    for (const auto& connection : idle)
        ASSERT_TRUE (connection->connected);

    // Gives the service time to accept all 80 connections before the fresh request is timed.
    juce::Thread::sleep (200);
    httplib::Client fresh ("127.0.0.1", service->port());
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto reply = fresh.Get (path ("/v1/verification/0.11.2").c_str());
    const auto waited = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_TRUE (reply);
    EXPECT_EQ (reply->status, 200);
    // Under 100 ms despite the 80 open connections.
    EXPECT_LT (waited, 100.0);

    // Closed by the service within a few seconds, the half-sent ones too.
    for (auto* connection : { idle.front().get(), idle.back().get() })
    {
        // Checks the first connection, which sent nothing, and the last, which was half-sent. Each
        // gets up to 6 s for each wait for data.
        connection->receive (6000);
        EXPECT_TRUE (connection->closedByPeer);
    }
}

TEST_F (VocalServiceTest, APostWithoutABodyIsAnsweredAtOnce)
{
    RawConnection connection (service->port());
    ASSERT_TRUE (connection.connected);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Headers end without any Content-Length, so the service has no body to wait for.
    connection.send ("POST /music/api/plugin/v1/vocal HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n\r\n");
    // Reading stops as soon as code 40004 appears, without waiting for the connection to close.
    const auto reply = connection.receive (2000, "40004");

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    EXPECT_EQ (reply.rfind ("HTTP/1.1 400", 0), 0u) << reply;
    EXPECT_NE (reply.find ("40004"), std::string::npos) << reply;
}

// A job that fails says why in its own document.
TEST_F (VocalServiceTest, AFailedJobSaysWhy)
{
    // A long score gives time to put a folder at the WAV's path before the render ends.
    const auto uid = jsonOf (postScore (longScore()))["uid"].toString();

    // Where its WAV should go, a folder stands.
    ASSERT_TRUE (data.get().getChildFile (uid + ".wav").createDirectory());

    juce::StringArray seen;
    const auto job = waitForJob (uid, seen);
    EXPECT_EQ (job["status"].toString(), "error");
    // The job's own "message" explains the failure, so the client learns why from its poll.
    EXPECT_TRUE (job["message"].toString().contains ("cannot write")) << job["message"].toString();
}
} // namespace

namespace
{
// Over HTTP, as a script sends it: chords above the melody in a track of their own, the
// melody's lyrics a tick late and one lyric holding two characters, and a stray song
// position message in the melody track.
TEST_F (VocalServiceTest, ConversionFindsTheMelodyAndItsWordsAsAMusicianWould)
{
    MidiTrackBytes chords;

    // Four beats of three-note chords on channel 1, above the melody's pitches.
    for (int beat = 0; beat < 4; ++beat)
        chords.on (0, 1, 72).on (0, 1, 76).on (0, 1, 79).off (480, 1, 72).off (0, 1, 76).off (0, 1, 79);

    MidiTrackBytes melody;
    melody.raw (0, std::string ("\xf2\x00\x10", 3));
    // The lyric comes one tick after its note starts, and the note ends 479 ticks later, a full
    // beat after it began. Its two characters are spread over this note and the next, which has no
    // lyric of its own.
    melody.on (0, 0, 64).lyric (1, utf8 ("小星").toStdString()).off (479, 0, 64);
    melody.on (0, 0, 67).off (480, 0, 67);
    melody.on (0, 0, 69).lyric (1, utf8 ("亮").toStdString()).off (479, 0, 69);
    melody.on (0, 0, 67).lyric (1, utf8 ("晶").toStdString()).off (479, 0, 67);

    httplib::MultipartFormDataItems form { { "midiFile", midiFile (1, 480, { chords.end(), melody.end() }), "song.mid", "audio/midi" } };
    const auto reply = client->Post (path ("/v1/midi/convert").c_str(), form);
    ASSERT_TRUE (reply);
    ASSERT_EQ (reply->status, 200) << reply->body;

    midiConverterResult score;
    ASSERT_TRUE (jsonToMidiConverterResult (juce::String::fromUTF8 (reply->body.data(), (int) reply->body.size()), score));
    const auto& notes = score.instruments[0].notes;
    ASSERT_EQ (notes.size(), 4);

    const int pitches[] = { 64, 67, 69, 67 };
    const auto words = utf8 ("小星亮晶");

    for (int i = 0; i < 4; ++i)
    {
        // Every note starts on a beat of 480 ticks, and only the channel 0 melody is kept, one
        // character for each note.
        EXPECT_EQ (notes[i].start, i * 480);
        EXPECT_EQ (notes[i].pitch, pitches[i]);
        EXPECT_EQ (notes[i].word, juce::String::charToString (words[i]));
    }

    // The reply is a score the service sings as it is.
    EXPECT_EQ (postScore (juce::String::fromUTF8 (reply->body.data(), (int) reply->body.size()))->status, 201);
}
} // namespace

// "?wait=S" holds a poll until its job has ended or S seconds have passed (5 at most):
// an ended job is seen at once, a running one after the wait, and nothing else changes.
TEST_F (VocalServiceTest, APollThatWaitsIsAnsweredAsSoonAsItsJobEnds)
{
    // Returns a job's status together with how long the poll took, in milliseconds.
    const auto get = [&] (const juce::String& uid, const std::string& wait) {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto reply = client->Get (path ("/v1/vocal/" + uid.toStdString() + wait).c_str());
        return std::pair { jsonOf (reply)["status"].toString(), juce::Time::getMillisecondCounterHiRes() - started };
    };

    // The bounds below tell a poll that waited its whole wait (5 s, or the 0.3 s asked)
    // from one answered when its job ended, or at once; they are no speed goals.

    // A short job: one waiting poll brings it completed, before its wait runs out.
    const auto shortJob = jsonOf (postScore (scoreOf (2)))["uid"].toString();
    // A two-note job ends well within 5 s, so the poll is answered when the job ends.
    const auto [status, ms] = get (shortJob, "?wait=5");
    EXPECT_EQ (status, "completed");
    EXPECT_LT (ms, 4900.0);

    // Ended already: not held at all.
    const auto [again, againMs] = get (shortJob, "?wait=5");
    EXPECT_EQ (again, "completed");
    EXPECT_LT (againMs, 1000.0);

    // A long render: the poll comes back after the 0.3 s it asked for, still going, and a
    // poll without a wait is not held.
    const auto longJob = jsonOf (postScore (longScore()))["uid"].toString();
    // 0.3 s is shorter than the render, so the poll waits about that long. It is answered at 280
    // ms or later and before 3 s.
    const auto [running, runningMs] = get (longJob, "?wait=0.3");
    EXPECT_TRUE (running == "pending" || running == "ongoing") << running;
    EXPECT_GE (runningMs, 280.0);
    EXPECT_LT (runningMs, 3000.0);

    const auto [plain, plainMs] = get (longJob, "");
    EXPECT_TRUE (plain == "pending" || plain == "ongoing") << plain;
    EXPECT_LT (plainMs, 1000.0);

    // Cancelled from elsewhere, the job's waiting poll is answered then, not after 5 s.

    std::thread canceller ([&] {
        // A second client sends the cancel 400 ms later, while the main client is held by its
        // waiting poll.
        juce::Thread::sleep (400);
        httplib::Client other ("127.0.0.1", service->port());
        other.Delete (path ("/v1/vocal/" + longJob.toStdString()).c_str());
    });
    // The held poll returns "error" soon after the cancel, well before its 5 s.
    const auto [cancelled, cancelledMs] = get (longJob, "?wait=5");
    canceller.join();
    EXPECT_EQ (cancelled, "error");
    EXPECT_LT (cancelledMs, 3000.0);

    // A wait that is no number of seconds is refused.
    expectErrorDocument (client->Get (path ("/v1/vocal/" + shortJob.toStdString() + "?wait=soon").c_str()), 400, 40007);
    // Negative waits, like text waits, get 400 with code 40007.
    expectErrorDocument (client->Get (path ("/v1/vocal/" + shortJob.toStdString() + "?wait=-1").c_str()), 400, 40007);
    // An unknown job is answered 404 at once, even with a wait.
    expectErrorDocument (client->Get (path ("/v1/vocal/0123456789abcdef0123456789abcdef?wait=1").c_str()), 404, 40401);
}
