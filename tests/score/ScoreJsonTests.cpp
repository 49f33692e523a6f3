/*
 * Tests the JSON layer that turns score records into request text and reads scores, job replies
 * and error replies back. vocalRequestToJsonText writes a createVocalRequest in a fixed member
 * order. jsonToMidiConverterResult, jsonToVocalResult and jsonToErrorResult fill a caller's record
 * from text. The readers are checked to be total: absent or mistyped members become zero or empty,
 * and out-of-range numbers clamp to the int limits. Text that is no JSON object makes a reader
 * return false, write two lines to standard error and leave the record untouched. The anonymous
 * helpers parse or read text and mark the current test failed when that is refused.
 */
#include "score/ScoreJson.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// Names of an object's members in the order the text holds them.
juce::StringArray memberNames (const juce::var& object)
{
    // Names come from the DynamicObject's property set, which keeps insertion order, so the list
    // mirrors the order of the parsed text; a var that holds no object yields an empty list.
    juce::StringArray names;

    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add (property.name.toString());

    return names;
}

juce::var parsed (const juce::String& text)
{
    juce::var value;
    // On failure the test is marked failed but goes on with whatever value holds, so the later
    // checks fail instead of stopping the run.
    EXPECT_TRUE (parseJsonObject (text, value)) << text;
    return value;
}

midiConverterResult readScore (const juce::String& text)
{
    midiConverterResult score;
    EXPECT_TRUE (jsonToMidiConverterResult (text, score)) << text;
    return score;
}

createVocalRequest richRequest()
{
    // Fills every field kind: two tempo changes, the second with many decimals to test precision,
    // and a meter change. The first instrument gets a note with only the four core members and a
    // note with all three expressions set, including a gender of 0.0, which shows that a set zero
    // is still written. It also gets a note with only tension and no word, plus a control change.
    // A second instrument is added after it. getReference (0) relies on the default request
    // already holding one instrument, as the default text below shows.
    createVocalRequest request;
    request.model = "zh_tw_female_2";
    request.metadata.ticksPerBeat = 96;
    request.metadata.numberOfBars = 7;
    request.metadata.tempoChanges.add ({ 384, 92.5 });
    request.metadata.tempoChanges.add ({ 768, 61.123456789 });
    request.metadata.timeSignatureChanges.add ({ 1152, 3, 8 });

    auto& first = request.instruments.getReference (0);
    first.program = "piano";
    first.notes.add ({ 0, 96, utf8 ("我"), 60 });
    first.notes.add ({ 96, 200, utf8 ("們"), 62, 0.25, 1.0, 0.0 });
    first.notes.add ({ 300, 400, {}, 127, {}, 0.75, {} });
    first.controlChanges.add ({ 10, 64, 127 });

    vocalInstrument second;
    second.notes.add ({ 5, 6, utf8 ("好"), 0 });
    request.instruments.add (second);
    return request;
}
} // namespace

TEST (ScoreJson, DefaultRequestIsWrittenInItsFixedOrder)
{
    // The defaults are model zh_tw_male_2, 480 ticks per beat, 16 bars, tempo 120 at tick 0, 4/4,
    // one empty vocal_leadsheet instrument, and WAV at 44.1K sent as text. Comparing the whole
    // text also pins the indentation and shows that a double keeps its ".0".
    const auto text = vocalRequestToJsonText (createVocalRequest {});

    // The framework's multi-line form ends its lines with CR LF.
    EXPECT_EQ (text, juce::String (R"({
  "voice": {
    "model": "zh_tw_male_2"
  },
  "metadata": {
    "ticksPerBeat": 480,
    "numberOfBars": 16,
    "tempoChanges": [
      {
        "time": 0,
        "tempo": 120.0
      }
    ],
    "timeSignatureChanges": [
      {
        "time": 0,
        "numerator": 4,
        "denominator": 4
      }
    ]
  },
  "instruments": [
    {
      "program": "vocal_leadsheet",
      "notes": [],
      "controlChanges": []
    }
  ],
  "audioConfig": {
    "encoding": "WAV",
    "sampleRate": "44.1K"
  }
})")
                         .replace ("\n", "\r\n"));
}

TEST (ScoreJson, EveryObjectKeepsItsMemberOrder)
{
    // Parsing the written text back and listing names checks the order at every nesting level, not
    // only at the top.
    const auto root = parsed (vocalRequestToJsonText (richRequest()));

    EXPECT_EQ (memberNames (root), juce::StringArray ({ "voice", "metadata", "instruments", "audioConfig" }));
    EXPECT_EQ (memberNames (root["voice"]), juce::StringArray ({ "model" }));
    EXPECT_EQ (memberNames (root["metadata"]), juce::StringArray ({ "ticksPerBeat", "numberOfBars", "tempoChanges", "timeSignatureChanges" }));
    EXPECT_EQ (memberNames (root["metadata"]["tempoChanges"][1]), juce::StringArray ({ "time", "tempo" }));
    EXPECT_EQ (memberNames (root["metadata"]["timeSignatureChanges"][0]), juce::StringArray ({ "time", "numerator", "denominator" }));
    EXPECT_EQ (memberNames (root["instruments"][0]), juce::StringArray ({ "program", "notes", "controlChanges" }));
    EXPECT_EQ (memberNames (root["instruments"][0]["notes"][0]), juce::StringArray ({ "start", "end", "word", "pitch" }));
    // The expression keys only where a note sets them.
    EXPECT_EQ (memberNames (root["instruments"][0]["notes"][1]), juce::StringArray ({ "start", "end", "word", "pitch", "breathiness", "tension", "gender" }));
    EXPECT_EQ (memberNames (root["instruments"][0]["notes"][2]), juce::StringArray ({ "start", "end", "word", "pitch", "tension" }));
    EXPECT_EQ (memberNames (root["instruments"][0]["controlChanges"][0]), juce::StringArray ({ "time", "number", "value" }));
    EXPECT_EQ (memberNames (root["audioConfig"]), juce::StringArray ({ "encoding", "sampleRate" }));

    // Numbers keep their kinds: the sample rate is text, tempo a floating-point number.
    EXPECT_TRUE (root["audioConfig"]["sampleRate"].isString());
    EXPECT_TRUE (root["metadata"]["tempoChanges"][1]["tempo"].isDouble());
    // The parser returns an int here, so integer fields are written without a decimal point.
    EXPECT_TRUE (root["metadata"]["ticksPerBeat"].isInt());
}

TEST (ScoreJson, EveryInstrumentIsSentAsTheVocalProgram)
{
    // The cases are empty text, another program, the vocal name itself and non-ASCII text; in
    // every case each instrument is written with vocal_leadsheet.
    for (const auto* program : { "", "piano", "vocal_leadsheet", "歌" })
    {
        auto request = richRequest();
        request.instruments.getReference (0).program = utf8 (program);
        const auto root = parsed (vocalRequestToJsonText (request));

        EXPECT_EQ (root["instruments"][0]["program"].toString(), "vocal_leadsheet") << program;
        EXPECT_EQ (root["instruments"][1]["program"].toString(), "vocal_leadsheet") << program;
    }
}

TEST (ScoreJson, WrittenScoreReadsBackUnchangedButForTheProgram)
{
    const auto request = richRequest();
    // A full round trip: metadata, with the tempo of nine decimals, must come back equal, and each
    // instrument must match its source once program is set to the forced value.
    const auto score = readScore (vocalRequestToJsonText (request));

    EXPECT_EQ (score.metadata, request.metadata);
    ASSERT_EQ (score.instruments.size(), request.instruments.size());

    for (int i = 0; i < request.instruments.size(); ++i)
    {
        auto expected = request.instruments[i];
        expected.program = "vocal_leadsheet";
        EXPECT_EQ (score.instruments[i], expected);
    }
}

TEST (ScoreJson, ScoreReaderIgnoresVoiceAndAudioConfig)
{
    // This text has no voice or audioConfig and a program other than the vocal one. The reader
    // keeps "x" as given, reads tempo 100 written without a decimal point as 100.0, and reads an
    // absent controlChanges as an empty list.
    const auto score = readScore (R"({"metadata": {"ticksPerBeat": 480, "numberOfBars": 2,
        "tempoChanges": [{"time": 0, "tempo": 100}], "timeSignatureChanges": []},
        "instruments": [{"program": "x", "notes": [{"start": 0, "end": 480, "word": "a", "pitch": 64}]}]})");

    EXPECT_EQ (score.metadata.ticksPerBeat, 480);
    EXPECT_EQ (score.metadata.numberOfBars, 2);
    ASSERT_EQ (score.metadata.tempoChanges.size(), 1);
    EXPECT_EQ (score.metadata.tempoChanges[0].tempo, 100.0);
    ASSERT_EQ (score.instruments.size(), 1);
    EXPECT_EQ (score.instruments[0].program, "x");
    EXPECT_EQ (score.instruments[0].notes, listOf<vocalNote> ({ { 0, 480, "a", 64 } }));
    EXPECT_TRUE (score.instruments[0].controlChanges.isEmpty());
}

TEST (ScoreJson, MetadataThatIsNoObjectLeavesTheHeaderButInstrumentsAreRead)
{
    // For a string, array, number, null or boolean metadata the reader still returns true and
    // leaves the existing header as it was. It appends the parsed instruments after those already
    // in the record instead of replacing them.
    for (const auto* metadata : { R"("text")", "[1, 2]", "3", "null", "true" })
    {
        midiConverterResult score;
        score.metadata.ticksPerBeat = 240;
        score.metadata.numberOfBars = 3;
        score.metadata.tempoChanges.add ({ 0, 70.0 });
        score.instruments.add ({ "kept", {}, {} });
        const auto before = score.metadata;

        ASSERT_TRUE (jsonToMidiConverterResult (juce::String (R"({"metadata": )") + metadata + R"(, "instruments": [{"program": "p", "notes": [{"start": 1, "end": 2, "word": "w", "pitch": 3}]}]})",
                                                score));

        EXPECT_EQ (score.metadata, before) << metadata;
        ASSERT_EQ (score.instruments.size(), 2) << metadata;
        EXPECT_EQ (score.instruments[0].program, "kept");
        EXPECT_EQ (score.instruments[1].notes, listOf<vocalNote> ({ { 1, 2, "w", 3 } }));
    }
}

TEST (ScoreJson, MissingMembersReadAsZeroOrEmpty)
{
    // Absent numbers read as 0 and absent strings as empty. An empty object in notes still gives a
    // default vocalNote, and a control change with only number gets time 0 and value 0.
    const auto score = readScore (R"({"metadata": {"tempoChanges": [{"time": 480}], "timeSignatureChanges": [{}]},
        "instruments": [{"notes": [{"start": 0, "end": 10, "pitch": 60}, {}], "controlChanges": [{"number": 7}]}]})");

    EXPECT_EQ (score.metadata.ticksPerBeat, 0);
    EXPECT_EQ (score.metadata.tempoChanges, listOf<tempoChange> ({ { 480, 0.0 } }));
    EXPECT_EQ (score.metadata.timeSignatureChanges, listOf<timeSignatureChange> ({ { 0, 0, 0 } }));
    ASSERT_EQ (score.instruments.size(), 1);
    EXPECT_TRUE (score.instruments[0].program.isEmpty());
    EXPECT_EQ (score.instruments[0].notes, listOf<vocalNote> ({ { 0, 10, {}, 60 }, {} }));
    EXPECT_EQ (score.instruments[0].controlChanges, listOf<controlChange> ({ { 0, 7, 0 } }));
}

TEST (ScoreJson, MembersOfTheWrongTypeKeepTheReaderTotal)
{
    struct Case
    {
        const char* text;
        int tempoChanges, meters, instruments, notes;
    };

    // A notes value of -1 means the row has no instrument to inspect. A string tempoChanges, an
    // object timeSignatureChanges or a number instruments gives an empty list. Array items that
    // are not objects still take a slot filled with defaults, so four non-object instruments give
    // four empty instruments.
    const Case cases[] = {
        { R"({"metadata": {"tempoChanges": "fast", "timeSignatureChanges": {"time": 0}}, "instruments": 5})", 0, 0, 0, -1 },
        { R"({"instruments": [{"notes": {"start": 1}}]})", 0, 0, 1, 0 },
        { R"({"instruments": [1, "two", null, []]})", 0, 0, 4, 0 },
        { R"({"instruments": [{"notes": [1, "x", [], null]}]})", 0, 0, 1, 4 },
        { R"({"metadata": {"tempoChanges": [7, "x"], "timeSignatureChanges": [null]}})", 2, 1, 0, -1 },
    };

    for (const auto& c : cases)
    {
        const auto score = readScore (c.text);
        EXPECT_EQ (score.metadata.tempoChanges.size(), c.tempoChanges) << c.text;
        EXPECT_EQ (score.metadata.timeSignatureChanges.size(), c.meters) << c.text;
        ASSERT_EQ (score.instruments.size(), c.instruments) << c.text;

        for (const auto& change : score.metadata.tempoChanges)
            EXPECT_TRUE (change.time == 0 && change.tempo == 0.0) << c.text;

        if (c.notes >= 0)
        {
            ASSERT_EQ (score.instruments[0].notes.size(), c.notes) << c.text;

            for (const auto& note : score.instruments[0].notes)
                EXPECT_EQ (note, vocalNote {}) << c.text;
        }
    }
}

TEST (ScoreJson, OutOfRangeNumbersSaturateInsteadOfWrapping)
{
    // 99999999999 and a 30-digit string clamp to INT_MAX, and -1e300 to INT_MIN. The strings
    // "95.5" and "8" are converted as numbers, and 3.9 becomes 3, not 4.
    const auto score = readScore (R"({"metadata": {"ticksPerBeat": 1e300, "numberOfBars": -1e300,
        "tempoChanges": [{"time": 99999999999, "tempo": "95.5"}],
        "timeSignatureChanges": [{"time": "123456789012345678901234567890", "numerator": 3.9, "denominator": "8"}]}})");

    EXPECT_EQ (score.metadata.ticksPerBeat, std::numeric_limits<int>::max());
    EXPECT_EQ (score.metadata.numberOfBars, std::numeric_limits<int>::min());
    EXPECT_EQ (score.metadata.tempoChanges, listOf<tempoChange> ({ { std::numeric_limits<int>::max(), 95.5 } }));
    EXPECT_EQ (score.metadata.timeSignatureChanges,
               listOf<timeSignatureChange> ({ { std::numeric_limits<int>::max(), 3, 8 } }));
}

TEST (ScoreJson, JobDocumentReadsItsFiveStrings)
{
    vocalResult job;
    // Members the record has no field for, such as extra, are skipped.
    ASSERT_TRUE (jsonToVocalResult (R"({"uid": "abc-1", "path": "http://127.0.0.1:1/a.wav", "status": "completed",
        "createdAt": "2026-12-11T04:00:00Z", "updatedAt": "2026-12-11T04:00:05Z", "extra": {"x": 1}})",
                                    job));

    EXPECT_EQ (job.uid, "abc-1");
    EXPECT_EQ (job.path, "http://127.0.0.1:1/a.wav");
    EXPECT_EQ (job.status, kStatusCompleted);
    EXPECT_EQ (job.createdAt, "2026-12-11T04:00:00Z");
    EXPECT_EQ (job.updatedAt, "2026-12-11T04:00:05Z");

    vocalResult sparse;
    // A number where a string is expected is read as its text; absent members stay empty.
    ASSERT_TRUE (jsonToVocalResult (R"({"uid": 42})", sparse));
    EXPECT_EQ (sparse.uid, "42");
    EXPECT_TRUE (sparse.status.isEmpty());
}

TEST (ScoreJson, ErrorDocumentIsUsableOnlyWithAnExternalMessage)
{
    struct Case
    {
        const char* text;
        bool usable;
        int statusCode;
        const char* externalMessage;
    };

    // The result is true only when externalMessage is non-empty after reading, yet statusCode and
    // externalMessage are filled either way. A numeric externalMessage becomes its text, and a
    // missing statusCode reads as 0.
    const Case cases[] = {
        { R"({"statusCode": 413, "message": "too big", "externalMessage": "檔案太大", "externalCode": 7})", true, 413, "檔案太大" },
        { R"({"statusCode": 500, "message": "boom", "externalMessage": ""})", false, 500, "" },
        { R"({"statusCode": 502})", false, 502, "" },
        { R"({"externalMessage": 5})", true, 0, "5" },
    };

    for (const auto& c : cases)
    {
        apiErrorResult error;
        EXPECT_EQ (jsonToErrorResult (utf8 (c.text), error), c.usable) << c.text;
        EXPECT_EQ (error.statusCode, c.statusCode) << c.text;
        EXPECT_EQ (error.externalMessage, utf8 (c.externalMessage)) << c.text;
    }

    apiErrorResult full;
    // message and externalCode are read too, though only externalMessage decides the return value.
    jsonToErrorResult (utf8 (cases[0].text), full);
    EXPECT_EQ (full.message, "too big");
    EXPECT_EQ (full.externalCode, 7);
}

namespace
{
// Each reader gets a record with content, so that "untouched" is visible.
bool readJob (const juce::String& text)
{
    vocalResult job;
    job.uid = "keep";
    const auto ok = jsonToVocalResult (text, job);
    EXPECT_EQ (job.uid, "keep");
    return ok;
}

bool readScoreInto (const juce::String& text)
{
    midiConverterResult score;
    score.metadata.ticksPerBeat = 480;
    const auto ok = jsonToMidiConverterResult (text, score);
    EXPECT_EQ (score.metadata.ticksPerBeat, 480);
    // Instruments must stay empty as well, since a successful read appends instruments instead of
    // replacing them.
    EXPECT_TRUE (score.instruments.isEmpty());
    return ok;
}

bool readError (const juce::String& text)
{
    apiErrorResult error;
    error.externalMessage = "keep";
    const auto ok = jsonToErrorResult (text, error);
    EXPECT_EQ (error.externalMessage, "keep");
    return ok;
}
} // namespace

TEST (ScoreJson, TextThatIsNoObjectFailsEveryReaderAndLeavesItsRecord)
{
    struct Reader
    {
        const char* name;
        bool (*read) (const juce::String&);
    };

    const Reader readers[] = {
        { "jsonToVocalResult", readJob },
        { "jsonToMidiConverterResult", readScoreInto },
        { "jsonToErrorResult", readError },
    };

    struct Input
    {
        const char* text;
        const char* firstLine;
    };

    // Arrays parse but are no object and give the first message. Strings, numbers, cut-off text
    // and malformed text fail to parse and give the second, which quotes the input with line
    // breaks escaped as Diagnostics writes them.
    const Input inputs[] = {
        { "[]", "parsed json is not object" },
        { "[1, {}]", "parsed json is not object" },
        // The framework's parser takes only an object or an array at the top.
        { "\"text\"", "failed to parse to json, str: \"text\"" },
        { "12", "failed to parse to json, str: 12" },
        { "{\"a\": ", "failed to parse to json, str: {\"a\": " },
        { "not json", "failed to parse to json, str: not json" },
        { "{\n\"a\" 1\n}", "failed to parse to json, str: {\\n\"a\" 1\\n}" },
    };

    for (const auto& reader : readers)
    {
        for (const auto& input : inputs)
        {
            // Capture starts fresh for each call so that lines from one input never mix with the
            // next.
            testing::internal::CaptureStderr();
            const auto ok = reader.read (input.text);
            const auto lines = juce::StringArray::fromLines (juce::String (testing::internal::GetCapturedStderr()).trimEnd());

            EXPECT_FALSE (ok) << reader.name << ": " << input.text;
            ASSERT_EQ (lines.size(), 2) << reader.name << ": " << input.text;
            EXPECT_EQ (lines[0], juce::String (input.firstLine));
            // The second line names the reader that failed, in square brackets, after the parse
            // error.
            EXPECT_EQ (lines[1], juce::String ("[") + reader.name + "] failed to parse json");
        }
    }
}

TEST (ScoreJson, ParseJsonObjectAcceptsOnlyObjects)
{
    juce::var value;
    EXPECT_TRUE (parseJsonObject ("{}", value));
    EXPECT_TRUE (parseJsonObject (utf8 (R"( {"word": "你", "n": [1, 2]} )"), value));
    EXPECT_EQ (value["word"].toString(), utf8 ("你"));

    // Refusals write to standard error; capturing and discarding it keeps the run quiet. An array
    // holding an object, empty text and null are all refused.
    testing::internal::CaptureStderr();
    EXPECT_FALSE (parseJsonObject ("[{}]", value));
    EXPECT_FALSE (parseJsonObject ("", value));
    EXPECT_FALSE (parseJsonObject ("null", value));
    testing::internal::GetCapturedStderr();
}

// Only drawn curves are written, under `curves` beside `metadata`; the reader takes them
// back point for point, and keeps a song file's stray values within their curve's range.
TEST (ScoreJson, CurvesAreWrittenWhenDrawnAndReadBack)
{
    auto request = richRequest();
    // With no points in any curve, the curves member is left out entirely.
    EXPECT_FALSE (memberNames (parsed (vocalRequestToJsonText (request))).contains ("curves"));

    request.curves.pitch = juce::Array<curvePoint> { curvePoint { 0, 0.0 }, curvePoint { 96, 100.5 } };
    request.curves.gender.add ({ 200, 0.25 });
    const auto root = parsed (vocalRequestToJsonText (request));
    // curves sits between instruments and audioConfig, and it holds only the curves that have
    // points.
    EXPECT_EQ (memberNames (root), juce::StringArray ({ "voice", "metadata", "instruments", "curves", "audioConfig" }));
    EXPECT_EQ (memberNames (root["curves"]), juce::StringArray ({ "pitch", "gender" }));

    const auto score = readScore (vocalRequestToJsonText (request));
    ASSERT_EQ (score.curves.pitch.size(), 2);
    EXPECT_EQ (score.curves.pitch[1].tick, 96);
    EXPECT_DOUBLE_EQ (score.curves.pitch[1].value, 100.5);
    ASSERT_EQ (score.curves.gender.size(), 1);
    EXPECT_DOUBLE_EQ (score.curves.gender[0].value, 0.25);
    // Curves that were not written read back empty.
    EXPECT_TRUE (score.curves.loudness.isEmpty() && score.curves.breathiness.isEmpty() && score.curves.tension.isEmpty());

    // Here loudness 40 reads back as 12.0, so 12 is the loudness curve's upper bound. A
    // non-numeric value reads as 0.0, and a tension given as a number, not an array, reads as
    // empty.
    const auto stray = readScore (R"({"curves": {"loudness": [{"tick": 5, "value": 40}, {"tick": 6, "value": "x"}], "tension": 3}})");
    ASSERT_EQ (stray.curves.loudness.size(), 2);
    EXPECT_DOUBLE_EQ (stray.curves.loudness[0].value, 12.0);
    EXPECT_DOUBLE_EQ (stray.curves.loudness[1].value, 0.0);
    EXPECT_TRUE (stray.curves.tension.isEmpty());
}
