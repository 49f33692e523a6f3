/*
 * Tests Config's loading and saving of config.json and midi.json in a scratch home folder, and the
 * error messages it hands to its callback. They also test HomeClaim giving each running copy a
 * settings folder of its own. The fixture collects every shown message in shown, so each test can
 * count and compare them. Files are prepared with write before load builds a Config.
 */
#include "app/Config.h"
#include "app/HomeClaim.h"
#include "service/ServiceUrl.h"
#include "support/ScopedHome.h"
#include "support/Utf8.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace
{
struct Shown
{
    juce::String title, message;
};

struct ConfigTest : public testing::Test
{
    // The service URL override is cleared, so baseUrl checks see the built-in default.
    ConfigTest() { unsetenv (ServiceUrl::overrideVariable); }

    std::unique_ptr<Config> load()
    {
        // Messages are recorded instead of shown, so tests can assert how many appeared and what
        // they said.
        return std::make_unique<Config> ([this] (const juce::String& title, const juce::String& message) {
            shown.push_back ({ title, message });
        });
    }

    juce::File settingsFile (const char* name) const { return home.file (".quillo").getChildFile (name); }

    void write (const char* name, const juce::String& text) const
    {
        settingsFile (name).create();
        // create() comes first so that the file, and the folder holding it, exist before the text
        // is replaced.
        settingsFile (name).replaceWithText (text);
    }

    juce::var savedConfig() const { return juce::JSON::parse (settingsFile ("config.json").loadFileAsString()); }

    ScopedHome home;
    std::vector<Shown> shown;
};

// A minimal score for midi.json: 480 ticks per beat, 8 bars, one tempo and one meter mark, and one
// instrument holding one note.
const char* const savedScore = R"({"voice": {"model": "zh_tw_male_2"}, "metadata": {"ticksPerBeat": 480, "numberOfBars": 8,
    "tempoChanges": [{"time": 0, "tempo": 100.0}], "timeSignatureChanges": [{"time": 0, "numerator": 4, "denominator": 4}]},
    "instruments": [{"program": "vocal_leadsheet", "notes": [{"start": 0, "end": 480, "word": "x", "pitch": 60}], "controlChanges": []}],
    "audioConfig": {"encoding": "WAV", "sampleRate": "44.1K"}})";
} // namespace

TEST_F (ConfigTest, FirstStartCreatesEmptyFilesQuietly)
{
    auto config = load();

    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (settingsFile ("config.json").existsAsFile());
    EXPECT_TRUE (settingsFile ("midi.json").existsAsFile());
    EXPECT_EQ (settingsFile ("config.json").getSize(), 0);
    EXPECT_TRUE (config->wavFile.isEmpty() && config->lyrics.isEmpty() && config->midiFile.isEmpty());
    EXPECT_TRUE (config->score.instruments.isEmpty());
    // The defaults apply when config.json is empty.
    EXPECT_EQ (config->retryLimit, 3);
    EXPECT_EQ (config->baseUrl, "http://127.0.0.1:18622/music/api/plugin");

    // No score yet, so the result folder waits.
    EXPECT_FALSE (home.file ("Documents/quillo").exists());

    ASSERT_TRUE (config->save());
    const auto text = settingsFile ("config.json").loadFileAsString();
    // The saved keys keep a fixed order: wavFile, then lyrics, then midiFile.
    EXPECT_LT (text.indexOf ("\"wavFile\""), text.indexOf ("\"lyrics\""));
    EXPECT_LT (text.indexOf ("\"lyrics\""), text.indexOf ("\"midiFile\""));
    EXPECT_EQ (savedConfig()["lyrics"].toString(), "");
    EXPECT_TRUE (savedConfig().hasProperty ("midiFile"));
}

TEST_F (ConfigTest, ValuesSurviveASaveAndALoad)
{
    {
        auto config = load();
        config->lyrics = utf8 ("天空好藍\n我們，一起唱");
        config->wavFile = utf8 ("/home/someone/Documents/quillo/歌_0.wav");
        config->midiFile = "/tmp/song.mid";
    } // the last save happens here

    auto again = load();
    EXPECT_EQ (again->lyrics, utf8 ("天空好藍\n我們，一起唱"));
    EXPECT_EQ (again->wavFile, utf8 ("/home/someone/Documents/quillo/歌_0.wav"));
    EXPECT_EQ (again->midiFile, "/tmp/song.mid");
    EXPECT_TRUE (shown.empty());
}

TEST_F (ConfigTest, InvalidJsonIsReportedAndOverwrittenByTheNextSave)
{
    write ("config.json", "{\"lyrics\": ");
    auto config = load();

    // Half-written JSON is reported once, and the fields stay empty.
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Error");
    EXPECT_EQ (shown[0].message, "Failed to load config");
    EXPECT_TRUE (config->lyrics.isEmpty());
    EXPECT_FALSE (settingsFile ("midi.json").exists()); // loading stopped before it

    ASSERT_TRUE (config->save());
    EXPECT_TRUE (savedConfig().isObject());
    EXPECT_EQ (savedConfig()["wavFile"].toString(), "");
}

TEST_F (ConfigTest, ValidJsonThatIsNoObjectLoadsAsEmptyValues)
{
    // JSON that is valid but not an object, including empty text, loads silently as empty values,
    // and loading goes on to create midi.json.
    for (const auto* text : { "[\"lyrics\", \"a\"]", "42", "\"text\"", "null", "" })
    {
        write ("config.json", text);
        shown.clear();
        auto config = load();

        EXPECT_TRUE (shown.empty()) << text;
        EXPECT_TRUE (config->lyrics.isEmpty()) << text;
        EXPECT_TRUE (settingsFile ("midi.json").existsAsFile()) << text;
    }
}

TEST_F (ConfigTest, MembersReadAsText)
{
    // A number is read as its text, and an unknown key is ignored.
    write ("config.json", R"({"lyrics": 12, "wavFile": "/a.wav", "other": true})");
    auto config = load();

    EXPECT_EQ (config->lyrics, "12");
    EXPECT_EQ (config->wavFile, "/a.wav");
    EXPECT_TRUE (config->midiFile.isEmpty());
}

TEST_F (ConfigTest, SavedScoreIsRestoredAndTheResultFolderMade)
{
    write ("config.json", "{}");
    write ("midi.json", savedScore);
    auto config = load();

    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (config->score.metadata.ticksPerBeat, 480);
    EXPECT_EQ (config->score.metadata.numberOfBars, 8);
    ASSERT_EQ (config->score.instruments.size(), 1);
    EXPECT_EQ (config->score.instruments[0].notes.size(), 1);
    // The result folder is created only once a score has been loaded.
    EXPECT_TRUE (home.file ("Documents/quillo").isDirectory());
}

TEST_F (ConfigTest, ARemovedScoreFileComesBackEmpty)
{
    write ("config.json", "{}");
    write ("midi.json", savedScore);
    load();
    settingsFile ("midi.json").deleteFile();

    auto config = load();

    EXPECT_TRUE (settingsFile ("midi.json").existsAsFile());
    EXPECT_EQ (settingsFile ("midi.json").getSize(), 0);
    EXPECT_TRUE (config->score.instruments.isEmpty());
    // An empty midi.json gives a score with no instruments and ticksPerBeat 0.
    EXPECT_EQ (config->score.metadata.ticksPerBeat, 0);
}

TEST_F (ConfigTest, FilesThatCannotBeReadAreReported)
{
    struct Case
    {
        const char* name;
        std::function<void (const ScopedHome&)> prepare;
        const char* message;
    };

    // Each case prepares its own ScopedHome, so the fixture's home stays untouched.
    const Case cases[] = {
        { "settings path is a folder", [] (const ScopedHome& h) { h.file (".quillo/config.json").createDirectory(); }, "config file not found: ~/.quillo/config.json" },
        { "settings folder cannot be made", [] (const ScopedHome& h) { h.file (".quillo").create(); }, "Failed to create directory: ~/.quillo/config.json" },
        { "score path is a folder", [] (const ScopedHome& h) {
             h.file (".quillo/config.json").create();
             h.file (".quillo/midi.json").createDirectory();
         },
          "config file not found: ~/.quillo/midi.json" },
    };

    for (const auto& c : cases)
    {
        ScopedHome caseHome;
        c.prepare (caseHome);
        shown.clear();
        auto config = load();

        ASSERT_EQ (shown.size(), 1u) << c.name;
        EXPECT_EQ (shown[0].title, "Error") << c.name;
        EXPECT_EQ (shown[0].message, c.message) << c.name;
    }
}

TEST_F (ConfigTest, AResultFolderThatCannotBeMadeIsReportedButTheScoreStays)
{
    write ("config.json", "{}");
    write ("midi.json", savedScore);
    // A plain file named Documents blocks the folder from being created, yet the score already
    // read stays loaded.
    home.file ("Documents").create(); // a file where the folder should be

    auto config = load();

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Error");
    EXPECT_EQ (shown[0].message, "Failed to create result folder: ~/Documents/quillo/");
    EXPECT_EQ (config->score.instruments.size(), 1);
}

TEST_F (ConfigTest, ASaveThatCannotBeWrittenKeepsTheOldContent)
{
    auto config = load();
    config->lyrics = "old";
    ASSERT_TRUE (config->save());
    ASSERT_TRUE (config->saveScoreText ("{\"old\": 1}"));
    const auto oldConfig = settingsFile ("config.json").loadFileAsString();

    // A file size limit makes the writes stop short, as a full disk does (it binds root too).
    // It is above the size of the captured log, which is a file as well.
    rlimit previous {};
    // The current limit is saved so it can be restored afterwards.
    getrlimit (RLIMIT_FSIZE, &previous);
    // SIGXFSZ is ignored so that writing past the limit makes the write fail instead of ending the
    // test process.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tight = previous;
    // 200 bytes is below both the 400-byte lyrics and the 1000-byte score, so both saves stop
    // short.
    tight.rlim_cur = 200;
    setrlimit (RLIMIT_FSIZE, &tight);

    config->lyrics = juce::String::repeatedString ("new ", 100);
    testing::internal::CaptureStderr();
    const auto savedConfigFile = config->save();
    const auto savedScoreFile = config->saveScoreText (juce::String::repeatedString ("x", 1000));
    const auto log = juce::String (testing::internal::GetCapturedStderr());

    // The limit and the handler are restored before the checks read files, so later writes behave
    // normally.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (savedConfigFile);
    EXPECT_FALSE (savedScoreFile);
    // After the failed saves, both files still hold their earlier content.
    EXPECT_EQ (settingsFile ("config.json").loadFileAsString(), oldConfig);
    EXPECT_EQ (settingsFile ("midi.json").loadFileAsString(), "{\"old\": 1}");
    EXPECT_TRUE (log.contains ("Failed to save config: ~/.quillo/config.json"));
    EXPECT_TRUE (log.contains ("Failed to save config: ~/.quillo/midi.json"));

    // No half-written files are left beside them.
    EXPECT_EQ (home.file (".quillo").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (ConfigTest, ScoreTextIsWrittenExactly)
{
    auto config = load();
    // CRLF, a bare LF and a non-ASCII character are mixed, so any newline conversion or
    // re-encoding would change the bytes.
    const auto text = utf8 ("{\r\n  \"a\": \"歌\"\n}");

    ASSERT_TRUE (config->saveScoreText (text));
    juce::MemoryBlock bytes;
    settingsFile ("midi.json").loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), text);
    // The byte count must equal the UTF-8 length, so no BOM or trailing newline is added.
    EXPECT_EQ (bytes.getSize(), text.getNumBytesAsUTF8());
}

TEST_F (ConfigTest, ASettingsPathThatIsAFolderFailsAtOnceAndStaysAFolder)
{
    auto config = load();

    // An empty folder and one with a file in it, where the two settings files belong.
    settingsFile ("config.json").deleteFile();
    // The empty folder stands where config.json was.
    settingsFile ("config.json").createDirectory();
    settingsFile ("midi.json").deleteFile();
    // This leaves a non-empty folder where midi.json was.
    settingsFile ("midi.json").getChildFile ("kept.txt").create();

    testing::internal::CaptureStderr();
    const auto started = juce::Time::getMillisecondCounter();
    const auto savedConfigFile = config->save();
    const auto savedScoreFile = config->saveScoreText ("{}");
    // The millisecond counter is unsigned, so the difference is compared against 200u.
    const auto waited = juce::Time::getMillisecondCounter() - started;
    const auto log = juce::String (testing::internal::GetCapturedStderr());

    EXPECT_FALSE (savedConfigFile);
    EXPECT_FALSE (savedScoreFile);
    EXPECT_TRUE (log.contains ("Failed to save config: ~/.quillo/config.json"));
    EXPECT_TRUE (log.contains ("Failed to save config: ~/.quillo/midi.json"));
    EXPECT_TRUE (settingsFile ("config.json").isDirectory());
    EXPECT_TRUE (settingsFile ("midi.json").getChildFile ("kept.txt").existsAsFile());
    EXPECT_EQ (home.file (".quillo").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);

    // Once a second on the message thread: it may not sleep between attempts (the
    // framework's own replacement sleeps 400 ms before giving up).
    EXPECT_LT (waited, 200u);
}

// One copy of the program per settings folder: a second gets a folder of its own, and the
// first's comes free again when it ends.
TEST (HomeClaim, ASecondCopyGetsAFolderOfItsOwn)
{
    ScopedHome home;

    // The first claim takes the plain settings folder and is copy number 1.
    auto first = std::make_unique<HomeClaim>();
    EXPECT_EQ (first->folder(), "~/.quillo");
    EXPECT_EQ (first->copyNumber(), 1);

    {
        // Both are claimed while the first is still held, and they are numbered in the order they
        // were made: copy-2, then copy-3.
        HomeClaim second, third;
        EXPECT_EQ (second.folder(), "~/.quillo/copy-2");
        EXPECT_EQ (third.folder(), "~/.quillo/copy-3");

        // Its settings and working copy are kept there, not over the first's.
        Config config ([] (const juce::String&, const juce::String&) {}, second.folder());
        EXPECT_TRUE (config.ownCopy());
        config.lyrics = "x";
        EXPECT_TRUE (config.save());
        EXPECT_TRUE (home.file (".quillo/copy-2/config.json").existsAsFile());
        EXPECT_EQ (config.workingCopyPath, "~/.quillo/copy-2/song.voxlet");
    }

    // Releasing the first claim frees ~/.quillo for the next claimant.
    first = nullptr;
    HomeClaim again;
    EXPECT_EQ (again.folder(), "~/.quillo");
    // The second copy's lyrics never reached the first's config.json.
    EXPECT_FALSE (home.file (".quillo/config.json").existsAsFile() && home.file (".quillo/config.json").loadFileAsString().contains ("\"x\""));
}
