/*
 * Tests VocalRequestReader::read, which fills a createVocalRequest from JSON text, or returns
 * false with a message in its error string. The cases cover a round trip of what
 * vocalRequestToJsonText writes, and defaults for a missing voice or audioConfig. They also check
 * messages that name the first ill-typed member by its path, optional members, and the refusal of
 * non-objects, deep nesting, malformed UTF-8 and overlong numbers. The last checks call
 * parseJsonObject directly to bound its nesting limit.
 */
#include "score/ScoreJson.h"
#include "score/VocalRequestReader.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// Every header field differs from the default request: 96 ticks per beat, a tempo from tick 192
// and 3/8 from tick 384. The second note has an empty word and sets three trailing numbers, so the
// round trip cannot pass by keeping defaults.
createVocalRequest twoNoteRequest()
{
    createVocalRequest request;
    request.model = kFemaleVoiceModel;
    request.metadata.ticksPerBeat = 96;
    request.metadata.numberOfBars = 3;
    request.metadata.tempoChanges.add ({ 192, 87.5 });
    request.metadata.timeSignatureChanges.add ({ 384, 3, 8 });
    request.instruments.getReference (0).notes.add ({ 0, 96, utf8 ("我"), 60 });
    request.instruments.getReference (0).notes.add ({ 96, 200, {}, 72, 0.0, 0.5, 1.0 });
    request.instruments.getReference (0).controlChanges.add ({ 10, 64, 127 });
    return request;
}

TEST (VocalRequestReader, ReadsBackWhatTheProgramWrites)
{
    const auto written = twoNoteRequest();
    createVocalRequest read;
    // With the default instrument cleared, the size check below shows that the one instrument came
    // from the document.
    read.instruments.clear();
    juce::String error;

    ASSERT_TRUE (VocalRequestReader::read (vocalRequestToJsonText (written), read, error)) << error;
    EXPECT_EQ (read.model, written.model);
    EXPECT_EQ (read.metadata.ticksPerBeat, 96);
    EXPECT_EQ (read.metadata.numberOfBars, 3);
    EXPECT_EQ (read.metadata.tempoChanges, written.metadata.tempoChanges);
    EXPECT_EQ (read.metadata.timeSignatureChanges, written.metadata.timeSignatureChanges);
    ASSERT_EQ (read.instruments.size(), 1);
    EXPECT_EQ (read.instruments[0].notes, written.instruments[0].notes);
    EXPECT_EQ (read.instruments[0].controlChanges, written.instruments[0].controlChanges);
    // The written request kept the default encoding and sample rate, so these check that both come
    // back unchanged.
    EXPECT_EQ (read.encoding, "WAV");
    EXPECT_EQ (read.sampleRate, "44.1K");
}

// What a MIDI conversion replies: no voice, no audio settings. Sung in the default voice
// as a 44.1 kHz WAV.
TEST (VocalRequestReader, AScoreWithoutVoiceOrAudioSettingsTakesTheDefaults)
{
    auto document = vocalRequestToJson (twoNoteRequest());
    document.getDynamicObject()->removeProperty ("voice");
    document.getDynamicObject()->removeProperty ("audioConfig");

    createVocalRequest request;
    // This is set to another value first, so the check below shows that the reader writes the
    // default voice rather than leaving the field as it was.
    request.model = "something else";
    juce::String error;
    ASSERT_TRUE (VocalRequestReader::read (juce::JSON::toString (document), request, error)) << error;
    EXPECT_EQ (request.model, kDefaultVoiceModel);
    EXPECT_EQ (request.encoding, "WAV");
    EXPECT_EQ (request.sampleRate, "44.1K");
    EXPECT_EQ (request.instruments[0].notes.size(), 2);
}

TEST (VocalRequestReader, NamesTheFirstMemberOfTheWrongType)
{
    const auto valid = vocalRequestToJson (twoNoteRequest());

    struct Case
    {
        const char* path;
        juce::var value;
        const char* message;
    };

    const Case cases[] = {
        { "voice", "zh", "voice is not an object" },
        { "voice.model", 3, "voice.model is not a string" },
        { "metadata", juce::Array<juce::var>(), "metadata is not an object" },
        { "metadata.ticksPerBeat", "480", "metadata.ticksPerBeat is not an integer" },
        { "metadata.ticksPerBeat", 480.5, "metadata.ticksPerBeat is not an integer" },
        { "metadata.ticksPerBeat", 1.0e12, "metadata.ticksPerBeat is out of range" },
        { "metadata.tempoChanges", juce::var(), "metadata.tempoChanges is missing" },
        { "metadata.tempoChanges.0.tempo", "fast", "metadata.tempoChanges[0].tempo is not a number" },
        { "metadata.timeSignatureChanges.0", 4, "metadata.timeSignatureChanges[0] is not an object" },
        { "metadata.timeSignatureChanges.0.denominator", juce::var(), "metadata.timeSignatureChanges[0].denominator is missing" },
        { "instruments", juce::var(), "instruments is missing" },
        { "instruments.0.notes", 1, "instruments[0].notes is not an array" },
        { "instruments.0.notes.1.pitch", true, "instruments[0].notes[1].pitch is not an integer" },
        { "instruments.0.notes.1.start", juce::var(), "instruments[0].notes[1].start is missing" },
        { "instruments.0.notes.0.word", 5, "instruments[0].notes[0].word is not a string" },
        { "instruments.0.notes.0.tension", "high", "instruments[0].notes[0].tension is not a number" },
        { "instruments.0.notes.1.breathiness", true, "instruments[0].notes[1].breathiness is not a number" },
        { "instruments.0.notes.1.gender", juce::Array<juce::var>(), "instruments[0].notes[1].gender is not a number" },
        { "instruments.0.controlChanges.0.value", "x", "instruments[0].controlChanges[0].value is not an integer" },
        { "audioConfig", 1, "audioConfig is not an object" },
        { "audioConfig.encoding", juce::var(), "audioConfig.encoding is missing" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Each case edits a fresh parse of the valid document. Copies of a juce::var that holds an
        // object share that object, so editing valid itself would carry the change into every
        // later case.
        auto document = juce::JSON::parse (juce::JSON::toString (valid));
        auto parts = juce::StringArray::fromTokens (c.path, ".", {});
        // target starts as document and is reassigned to each child in turn; because it shares
        // those objects, edits made through it land in document.
        auto target = document;

        for (int i = 0; i + 1 < parts.size(); ++i)
            target = parts[i].containsOnly ("0123456789") ? target[parts[i].getIntValue()] : target[juce::Identifier (parts[i])];

        const auto& last = parts[parts.size() - 1];

        // A numeric last part replaces an array element, a void value removes the member (giving
        // the "is missing" message), and any other value replaces the member.
        if (last.containsOnly ("0123456789"))
            target.getArray()->set (last.getIntValue(), c.value);
        else if (c.value.isVoid())
            target.getDynamicObject()->removeProperty (juce::Identifier (last));
        else
            target.getDynamicObject()->setProperty (juce::Identifier (last), c.value);

        createVocalRequest request;
        juce::String error;
        EXPECT_FALSE (VocalRequestReader::read (juce::JSON::toString (document), request, error));
        // The message must match exactly, with array indexes written as [0] where the path uses
        // .0.
        EXPECT_EQ (error, c.message);
    }
}

TEST (VocalRequestReader, OptionalMembersMayBeLeftOut)
{
    createVocalRequest request;
    juce::String error;
    // This leaves out the word, program, control changes and the whole audioConfig, and gives
    // empty tempo and meter lists.
    const auto text = R"({"voice":{"model":"zh_tw_male_2"},
        "metadata":{"ticksPerBeat":480,"numberOfBars":1,"tempoChanges":[],"timeSignatureChanges":[]},
        "instruments":[{"notes":[{"start":0,"end":480,"pitch":60}]}]})";

    ASSERT_TRUE (VocalRequestReader::read (juce::String (text), request, error)) << error;
    EXPECT_EQ (request.instruments[0].notes[0].word, "");
    EXPECT_EQ (request.instruments[0].program, "");
    EXPECT_TRUE (request.instruments[0].controlChanges.isEmpty());
    EXPECT_EQ (request.encoding, "WAV");
}

TEST (VocalRequestReader, RefusesTextThatIsNotAnObjectAndDeepNestingWithoutParsingIt)
{
    createVocalRequest request;

    // The last text is four million opening brackets and gets the same message as the others.
    // startsWith lets a message carry detail after the shared prefix.
    for (const auto& text : { juce::String ("[]"), juce::String ("not json"), juce::String ("7"), juce::String::repeatedString ("[", 4000000) })
    {
        juce::String error;
        EXPECT_FALSE (VocalRequestReader::read (text, request, error));
        EXPECT_TRUE (error.startsWith ("the document is not a JSON object")) << error;
    }

    // Malformed UTF-8 (a lead byte cut off at the end, found by fuzzing) is refused as bytes.
    const char bytes[] = "{\"voice\": {\"model\": \"\xe6\x88";
    juce::String error;
    // The length-taking overload reads raw bytes; sizeof - 1 drops the literal's terminating zero.
    EXPECT_FALSE (VocalRequestReader::read (bytes, sizeof (bytes) - 1, request, error));
    EXPECT_EQ (error, "the document is not valid UTF-8 text");

    // Nor may a zero byte hide invalid bytes after it (also found by fuzzing).
    const char hidden[] = "[-\0\xb8\xb8\xac";
    // Here sizeof - 1 keeps the embedded zero and the three bytes after it, so the check has to
    // cover the full length rather than stop at the zero.
    EXPECT_FALSE (VocalRequestReader::read (hidden, sizeof (hidden) - 1, request, error));
    EXPECT_EQ (error, "the document is not valid UTF-8 text");

    // Numbers too long for the framework's parser are refused before it sees them.
    EXPECT_FALSE (VocalRequestReader::read (juce::String ("{\"a\": 1234567890123456789}"), request, error));
    // Nineteen digits is one more than the 18 the message names.
    EXPECT_TRUE (error.contains ("more than 18 digits")) << error;
    EXPECT_FALSE (VocalRequestReader::read (juce::String ("{\"a\": 1e9999999999999999999}"), request, error));

    juce::var parsed;
    // 100000 unclosed object levels are refused and 60 closed ones are accepted, so the depth
    // limit lies between the two. Brackets inside a string value do not count as nesting.
    EXPECT_FALSE (parseJsonObject (juce::String::repeatedString ("{\"a\":", 100000) + "1", parsed));
    EXPECT_TRUE (parseJsonObject (juce::String::repeatedString ("{\"a\":", 60) + "1" + juce::String::repeatedString ("}", 60), parsed));
    EXPECT_TRUE (parseJsonObject ("{\"s\":\"" + juce::String::repeatedString ("[", 1000) + "\"}", parsed));
}
} // namespace
