/*
 * Tests the MIDI converter client against a fake local service. Each test registers an answer for
 * the convert path, builds a RecordingConverter whose settings point at that service, and calls
 * convert, which loads the file, starts the request and runs the message loop until an outcome
 * arrives. The recorder keeps every outcome in order and notes whether each arrived on the message
 * thread. Tests then check that exactly one outcome came, what its text was, and what the service
 * received.
 */
#include "service/MidiConverterApi.h"
#include "support/FakeService.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
const std::string convertPath = "/music/api/plugin/v1/midi/convert";

// A score with ticksPerBeat 480, one tempo of 96, a 3/4 signature and one vocal instrument holding
// one note; the success test reads these values back.
const char* const convertedScore = R"({"metadata": {"ticksPerBeat": 480, "numberOfBars": 4,
    "tempoChanges": [{"time": 0, "tempo": 96.0}], "timeSignatureChanges": [{"time": 0, "numerator": 3, "denominator": 4}]},
    "instruments": [{"program": "vocal_leadsheet", "notes": [{"start": 0, "end": 480, "word": "a", "pitch": 60}], "controlChanges": []}]})";

// Records every outcome, in order, and whether it arrived on the message thread.
class RecordingConverter : public MidiConverterApi
{
public:
    explicit RecordingConverter (Settings& s)
        : MidiConverterApi (s)
    {
        // Failures arrive through the onError callback and successes through the onConverted
        // override; both go through record, so their relative order is kept.
        onError = [this] (const juce::String& message) { record ("error", message); };
    }

    void onConverted (midiConverterResult& result, const juce::String& replyText) override
    {
        converted = result;
        responseText = replyText;
        record ("converted", {});
    }

    // Starts the request for a file with these bytes and waits for its last outcome.
    void convert (const juce::File& file, int timeoutMs = 15000)
    {
        midiFile = file;
        // midiData and midiFile are filled before startRequest.
        file.loadFileAsData (midiData);
        startRequest();
        // Waits until an outcome arrives or timeoutMs passes; the extra 50 ms gives a second
        // outcome time to arrive, so the tests' single-outcome checks would catch it.
        pumpMessagesUntil ([this] { return finished(); }, timeoutMs);
        pumpMessagesFor (50);
    }

    // Either kind of outcome ends the wait.
    bool finished() const { return outcomes.contains ("converted") || outcomes.contains ("error"); }

    juce::StringArray outcomes;
    juce::String lastText;
    midiConverterResult converted;
    bool allOnMessageThread = true;

private:
    void record (const juce::String& what, const juce::String& text)
    {
        // A single outcome off the message thread turns this false for good, because it is
        // combined with AND.
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        outcomes.add (what);
        lastText = text;
    }

public:
    // Set only by onConverted, so it stays empty whenever the request fails.
    juce::String responseText;
};

struct MidiConverterApiTest : public testing::Test
{
    MidiConverterApiTest()
    {
        settings.baseUrl = service.baseUrl();
        midi = folder.get().getChildFile ("song one.mid");
        // The length is given explicitly because the literal holds zero bytes, which would cut it
        // short if it were read as a C string.
        midi.replaceWithData ("MThd\0\0\0\6\0\0\0\1\1\xe0", 14);
    }

    FakeService service;
    TemporaryFolder folder;
    Settings settings;
    juce::File midi;
};
} // namespace

TEST_F (MidiConverterApiTest, UploadsTheFileAsAMultipartField)
{
    service.answer ("POST", convertPath, { 200, convertedScore });
    RecordingConverter converter (settings);

    converter.convert (midi);

    ASSERT_EQ (service.requestCount(), 1u);
    const auto request = service.requests()[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, convertPath);
    ASSERT_EQ (request.parts.size(), 1u);
    EXPECT_EQ (request.parts[0].fieldName, "midiFile");
    EXPECT_EQ (request.parts[0].fileName, "song one.mid");
    EXPECT_EQ (request.parts[0].contentType, "audio/midi");
    EXPECT_EQ (request.parts[0].content, std::string ("MThd\0\0\0\6\0\0\0\1\1\xe0", 14));
}

TEST_F (MidiConverterApiTest, AScoreWithoutVoiceOrAudioConfigConverts)
{
    service.answer ("POST", convertPath, { 200, convertedScore });
    RecordingConverter converter (settings);

    converter.convert (midi);

    EXPECT_EQ (converter.outcomes, juce::StringArray ({ "converted" }));
    EXPECT_TRUE (converter.allOnMessageThread);
    EXPECT_EQ (converter.responseText, juce::String (convertedScore));
    EXPECT_EQ (converter.converted.metadata.ticksPerBeat, 480);
    EXPECT_EQ (converter.converted.metadata.tempoChanges[0].tempo, 96.0);
    ASSERT_EQ (converter.converted.instruments.size(), 1);
    EXPECT_EQ (converter.converted.instruments[0].notes.size(), 1);
}

TEST_F (MidiConverterApiTest, FailuresReportOneMessage)
{
    struct Case
    {
        const char* name;
        FakeService::Answer answer;
        const char* message;
    };

    // Any 2xx status, 299 included, goes down the parse path. A JSON error uses its
    // externalMessage if it has one; otherwise the raw body is the message, whether JSON or plain
    // text.
    const Case cases[] = {
        { "error document", { 413, R"({"statusCode": 413, "message": "too large", "externalMessage": "file too large", "externalCode": 3})" }, "file too large" },
        { "plain text", { 413, "Request Entity Too Large", "text/plain" }, "Request Entity Too Large" },
        { "error document without a user message", { 500, R"({"message": "boom"})" }, R"({"message": "boom"})" },
        { "success that is no score", { 200, "[1, 2]" }, "failed to parse converter result" },
        { "empty success", { 299, "" }, "failed to parse converter result" },
    };

    for (const auto& c : cases)
    {
        service.answer ("POST", convertPath, c.answer);
        // A fresh converter for each case, because outcomes accumulate for the converter's whole
        // life.
        RecordingConverter converter (settings);

        converter.convert (midi);

        EXPECT_EQ (converter.outcomes, juce::StringArray ({ "error" })) << c.name;
        EXPECT_EQ (converter.lastText, juce::String (c.message)) << c.name;
        EXPECT_TRUE (converter.allOnMessageThread) << c.name;
    }
}

TEST_F (MidiConverterApiTest, AnEmptyFileIsNotSent)
{
    const auto empty = folder.get().getChildFile ("empty.mid");
    // A zero-byte file is refused before anything is sent, so the service sees no request.
    empty.create();
    RecordingConverter converter (settings);

    converter.convert (empty);

    EXPECT_EQ (converter.outcomes, juce::StringArray ({ "error" }));
    EXPECT_EQ (converter.lastText, utf8 ("無法讀取這個 MIDI 檔案"));
    EXPECT_EQ (service.requestCount(), 0u);
}

TEST_F (MidiConverterApiTest, AnUnreachableServiceIsATransportFailure)
{
    // Nothing listens on port 1 of the loopback address, so the connection itself fails.
    settings.baseUrl = "http://127.0.0.1:1/music/api/plugin";
    RecordingConverter converter (settings);

    converter.convert (midi);

    EXPECT_EQ (converter.outcomes, juce::StringArray ({ "error" }));
    EXPECT_EQ (converter.lastText, "fire request failed");
}

TEST_F (MidiConverterApiTest, AServiceThatNeverAnswersIsGivenUp)
{
    // The service takes the request but never replies, so only the request's own time limit can
    // produce the error.
    service.stall ("POST", convertPath);
    RecordingConverter converter (settings);

    // Far above the request's own bound, so only a request without one fails this.
    converter.convert (midi, 30000);

    EXPECT_EQ (converter.outcomes, juce::StringArray ({ "error" }));
    EXPECT_EQ (converter.lastText, "fire request failed");
    EXPECT_EQ (service.requestCount(), 1u);
}

TEST_F (MidiConverterApiTest, EndpointPathsAreAppendedAsTheyAre)
{
    // The base URL's trailing slash is kept, so joining it with the endpoint gives a doubled
    // slash, which the service must match exactly.
    settings.baseUrl = service.url() + "/music/api/plugin/";
    service.answer ("POST", "/music/api/plugin//v1/midi/convert", { 200, convertedScore });
    RecordingConverter converter (settings);

    converter.convert (midi);

    ASSERT_EQ (service.requestCount(), 1u);
    EXPECT_EQ (service.requests()[0].path, "/music/api/plugin//v1/midi/convert");
    EXPECT_EQ (converter.outcomes, juce::StringArray ({ "converted" }));
}
