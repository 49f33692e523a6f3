/*
 * Runs the service's executable as a child process through ServerProcess and checks it from
 * outside, through its exit codes, its standard error and HTTP requests sent with httplib. The
 * option tests expect exit code 2 for bad values and unknown options and exit code 1 when the port
 * is taken. The other tests cover two services starting together on a new folder, a job finished
 * by a second run after the first is killed, a clean stop on SIGTERM, and the README's shell
 * session run through bash. `statusOf` reads a job's status for the polling loops.
 */
#include "support/ScoreBuilder.h"
#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"

#include "score/ScoreJson.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Fetches the job's document and returns its "status" text, or an empty string when the request
// gets no reply, so a polling loop keeps waiting instead of failing.
std::string statusOf (httplib::Client& client, const juce::String& uid)
{
    const auto reply = client.Get (("/music/api/plugin/v1/vocal/" + uid).toRawUTF8());
    return reply ? juce::JSON::parse (juce::String (reply->body))["status"].toString().toStdString() : std::string();
}

TEST (ServerProcess, HelpListsEveryOption)
{
    ServerProcess server ({ "--help" });
    // The options are looked for in the output read up to "--help ", followed by a space.
    const auto help = server.readUntil ("--help ");
    EXPECT_EQ (server.waitForExit(), 0);

    for (const auto* option : { "--host", "--port", "--data-dir", "--workers", "--min-client-version", "--max-queued", "--abandon-seconds", "--keep-hours", "--max-storage-mb", "--public-host", "--help" })
        EXPECT_NE (help.find (option), std::string::npos) << option;

    // Every bad value is refused before anything starts.
    const std::vector<std::vector<std::string>> refused {
        { "--port", "http" },
        { "--min-client-version", "12345678901.0.0" },
        { "--min-client-version", "1..2" },
        { "--min-client-version", "1.2" },
        { "--keep-hours", "-1" },
        { "--keep-hours", "1.2.3" },
        { "--abandon-seconds", "0" },
        { "--max-storage-mb", "0" },
        { "--public-host", "" },
        { "--host", "" },
        { "--data-dir", "" },
    };

    // Each pair must end the process with exit code 2 and a message naming that option. Examples:
    // "1.2" has too few parts, "12345678901.0.0" has a part too large to accept, and "0" and ""
    // are refused even where they parse.
    for (const auto& arguments : refused)
    {
        ServerProcess wrong (arguments);
        EXPECT_EQ (wrong.waitForExit(), 2) << arguments[0] << " " << arguments[1];
        EXPECT_NE (wrong.readUntil ("bad value").find ("voxlet-server: bad value for " + arguments[0]), std::string::npos) << arguments[0] << " " << arguments[1];
    }
}

TEST (ServerProcess, UnknownOptionsAndAPortInUseAreRefused)
{
    // "--prot" is a misspelt option and "--verbose" is not an option at all. Both are refused with
    // the same exit code 2 as bad values.
    for (const auto& arguments : { std::vector<std::string> { "--prot", "80" }, std::vector<std::string> { "--verbose" } })
    {
        ServerProcess wrong (arguments);
        EXPECT_EQ (wrong.waitForExit(), 2) << arguments[0];
        EXPECT_NE (wrong.readUntil ("unknown option").find ("voxlet-server: unknown option " + arguments[0]), std::string::npos) << arguments[0];
    }

    // Separate data folders make the second service fail only on the port, not on its folder.
    TemporaryFolder first, second;
    // The service is started with port 0 and the test asserts that port() reports a positive port.
    // The second service is then pointed at that port.
    ServerProcess running ({ "--port", "0", "--data-dir", first.get().getFullPathName().toStdString() });
    const auto port = running.port();
    ASSERT_GT (port, 0);

    ServerProcess another ({ "--port", std::to_string (port), "--data-dir", second.get().getFullPathName().toStdString() });
    // A port that is already in use ends the process with exit code 1, not 2, so scripts can tell
    // it from a bad argument.
    EXPECT_EQ (another.waitForExit(), 1);
    EXPECT_NE (another.readUntil ("in use").find ("voxlet-server: cannot listen on 127.0.0.1:" + std::to_string (port) + ": the port is in use"), std::string::npos);
}

// Two services started together on a folder that does not exist yet: each creates it, and
// the job database in it, as the other does the same, and both start.
TEST (ServerProcess, TwoServicesStartTogetherOnANewFolder)
{
    TemporaryFolder parent;

    // The folder for each round is two levels below `parent`, and neither level exists yet. Twenty
    // rounds make both processes likely to create the same folders and database at the same moment
    // at least once.
    for (int round = 0; round < 20; ++round)
    {
        const auto folder = parent.get().getChildFile ("round" + juce::String (round)).getChildFile ("data").getFullPathName().toStdString();
        ServerProcess first ({ "--port", "0", "--data-dir", folder });
        ServerProcess second ({ "--port", "0", "--data-dir", folder });

        // readNow shows what the service printed, so a failed start says why.
        EXPECT_GT (first.port(), 0) << "round " << round << ": " << first.readNow();
        EXPECT_GT (second.port(), 0) << "round " << round << ": " << second.readNow();
    }
}

TEST (ServerProcess, AJobKilledMidRenderIsFinishedAfterARestartAndTermStopsCleanly)
{
    TemporaryFolder data;
    // With one worker, the single long job occupies it, and the kill is sure to land during its
    // render.
    const std::vector<std::string> arguments { "--port", "0", "--data-dir", data.get().getFullPathName().toStdString(), "--workers", "1" };
    juce::String uid;

    {
        // The first process lives in this inner scope and is gone before the second starts on the
        // same folder. `uid` is declared outside the scope so it survives into the second half.
        ServerProcess first (arguments);
        const auto port = first.port();
        ASSERT_GT (port, 0) << first.readUntil ("\n");
        httplib::Client client ("127.0.0.1", port);

        ScoreBuilder score (480);

        // Twelve and a half minutes of quarter notes: seconds of rendering.
        for (int i = 0; i < 3000; ++i)
            score.note (i * 240, i * 240 + 200, utf8 ("啊"), 60 + i % 5);

        const auto created = client.Post ("/music/api/plugin/v1/vocal", vocalRequestToJsonText (score.request).toStdString(), "application/json");
        ASSERT_TRUE (created);
        ASSERT_EQ (created->status, 201);
        uid = juce::JSON::parse (juce::String (created->body))["uid"].toString();

        // Polls for up to 10 s in 5 ms steps until the job is "ongoing", so the kill interrupts a
        // render rather than a waiting job.
        for (int waited = 0; waited < 10000 && statusOf (client, uid) != "ongoing"; waited += 5)
            usleep (5000);

        EXPECT_EQ (statusOf (client, uid), "ongoing");

        // One access-log line per request: method, path, status, milliseconds. Read before
        // the kill: the line is written after the reply, and the render starts at once.
        EXPECT_NE (first.readUntil ("POST /music/api/plugin/v1/vocal 201 ").find ("POST /music/api/plugin/v1/vocal 201 "), std::string::npos);

        // SIGKILL gives the service no chance to tidy up: the job is left marked ongoing, with
        // whatever partial output the render had written.
        first.signal (SIGKILL);
        first.waitForExit();
    }

    ServerProcess second (arguments);
    const auto port = second.port();
    ASSERT_GT (port, 0);
    httplib::Client client ("127.0.0.1", port);

    // Polled every 200 ms: each poll is a line on the service's standard error, which this
    // test reads only at the end, and a full pipe would hold the service up.
    for (int waited = 0; waited < 60000 && statusOf (client, uid) != "completed"; waited += 200)
        usleep (200000);

    // The restarted service with the same data folder must take up the interrupted job and finish
    // it.
    EXPECT_EQ (statusOf (client, uid), "completed");
    EXPECT_TRUE (data.get().getChildFile (uid + ".wav").existsAsFile());
    // No file with "_temp" in its name may remain from the killed render.
    EXPECT_EQ (data.get().findChildFiles (juce::File::findFiles, false, "*_temp*").size(), 0);

    // SIGTERM must end the process with exit code 0 and the "stopping" message.
    second.signal (SIGTERM);
    EXPECT_EQ (second.waitForExit(), 0);
    EXPECT_NE (second.readUntil ("stopping").find ("voxlet-server: stopping"), std::string::npos);
}
} // namespace

// The README's session, run as printed from a copy of the repository's example folder,
// against a service on a port of its own.
TEST (ServerProcess, TheReadmeSessionRunsAsPrinted)
{
    const auto readme = juce::File (VOXLET_SOURCE_DIR).getChildFile ("README.md").loadFileAsString();
    // Finds the shell block whose first line sets `base`. The offset of 6 skips the block's
    // opening "```sh" and its newline, which are 6 characters.
    const auto from = readme.indexOf ("```sh\nbase=http://127.0.0.1:18622/music/api/plugin");
    ASSERT_GE (from, 0);
    // The session runs up to the next fence, the end of that block.
    auto session = readme.substring (from + 6, readme.indexOf (from + 6, "```"));

    TemporaryFolder work, data;
    // The example MIDI file is copied to the same relative path as in the repository, so the
    // commands run from `work` as they would from the repository's root.
    ASSERT_TRUE (work.get().getChildFile ("server/examples").createDirectory());
    ASSERT_TRUE (juce::File (VOXLET_SOURCE_DIR).getChildFile ("server/examples/twinkle.mid").copyFileTo (work.get().getChildFile ("server/examples/twinkle.mid")));

    ServerProcess server ({ "--port", "0", "--data-dir", data.get().getFullPathName().toStdString() });
    const auto port = server.port();
    ASSERT_GT (port, 0);
    // The README's fixed port 18622 is replaced by the port this service actually got.
    session = session.replace ("127.0.0.1:18622", "127.0.0.1:" + juce::String (port));

    juce::ChildProcess shell;
    // With "bash -e", the first failing command ends the shell, so an exit code of 0 means every
    // step of the session succeeded.
    ASSERT_TRUE (shell.start (juce::StringArray { "bash", "-e", "-c", "cd '" + work.get().getFullPathName() + "' && " + session }));
    const auto output = shell.readAllProcessOutput();
    // The shell is given up to 120 s to finish.
    ASSERT_TRUE (shell.waitForProcessToFinish (120000));
    EXPECT_EQ (shell.getExitCode(), 0u) << output;

    const auto converted = juce::JSON::parse (work.get().getChildFile ("converted.json").loadFileAsString());
    EXPECT_EQ (converted["instruments"][0]["notes"].size(), 14);
    juce::MemoryBlock wav;
    ASSERT_TRUE (work.get().getChildFile ("vocal.wav").loadFileAsData (wav));
    // 44100 × 2 × 9 = 793,800 bytes is the smallest size accepted for the rendered WAV.
    EXPECT_GT (wav.getSize(), 44100u * 2 * 9);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (wav.getData()), 4), "RIFF");
    EXPECT_TRUE (output.contains ("\"status\": \"completed\"")) << output;
}
