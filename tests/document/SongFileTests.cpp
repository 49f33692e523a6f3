/*
 * Tests the round trip of SongFile between Contents and its JSON text. Writing and then reading
 * into a Contents must give back every field. Keys the reader does not model must survive a read
 * and a write unchanged. Text that cannot be read must be refused with a reason and leave the
 * target untouched; read returns an empty string on success and the reason otherwise.
 */
#include "document/SongFile.h"
#include "score/ScoreJson.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// Fills every field Contents carries, including the optional per-note tension, vibrato and
// portamento and two curves, so any field lost in the round trip shows as a mismatch.
SongFile::Contents aSong()
{
    SongFile::Contents song;
    song.score.model = "zh_tw_female_2";
    song.score.metadata.numberOfBars = 21;
    song.score.metadata.tempoChanges = listOf<tempoChange> ({ { 0, 96.0 }, { 3840, 132.5 } });
    song.score.metadata.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 3, 4 } });
    song.score.instruments.getReference (0).notes = listOf<vocalNote> ({ { 0, 480, utf8 ("你"), 60 }, { 480, 960, {}, 62 } });
    song.score.instruments.getReference (0).notes.getReference (0).tension = 0.25;
    song.score.instruments.getReference (0).notes.getReference (0).vibrato = noteVibrato { 55.0, 6.5, 0.4 };
    song.score.instruments.getReference (0).notes.getReference (1).portamento = notePortamento { 120.0, 30.0 };
    song.score.curves.pitch = juce::Array<curvePoint> { curvePoint { 0, 0.0 }, curvePoint { 240, -150.0 } };
    song.score.curves.breathiness = juce::Array<curvePoint> { curvePoint { 480, 0.8 } };
    // One id per note, in note order and not sorted; the id of the second note, 3, is checked
    // again after a rewrite below.
    song.ids = { 7, 3 };
    song.lyrics = utf8 ("你＿好");
    song.midiFile = "/home/someone/song.mid";
    song.wavFile = "/home/someone/Documents/quillo/song_0.wav";
    song.wavScore = "abc123";
    return song;
}
} // namespace

TEST (SongFileTest, WhatIsWrittenReadsBackAsItWas)
{
    const auto text = SongFile::write (aSong());
    SongFile::Contents read;
    ASSERT_EQ (SongFile::read (text, read), "");

    const auto expected = aSong();
    EXPECT_EQ (read.score.model, expected.score.model);
    EXPECT_EQ (read.score.metadata.numberOfBars, 21);
    EXPECT_EQ (read.score.metadata.tempoChanges, expected.score.metadata.tempoChanges);
    EXPECT_EQ (read.score.metadata.timeSignatureChanges, expected.score.metadata.timeSignatureChanges);
    EXPECT_EQ (read.score.instruments[0].notes, expected.score.instruments[0].notes);
    // Curves are compared as the JSON text each set produces inside a request, so any point that
    // differs makes the texts differ.
    const auto curvesText = [] (const expressionCurves& curves) {
        createVocalRequest request;
        request.curves = curves;
        return vocalRequestToJsonText (request);
    };
    EXPECT_EQ (curvesText (read.score.curves), curvesText (expected.score.curves));
    EXPECT_EQ (read.ids, expected.ids);
    EXPECT_EQ (read.lyrics, expected.lyrics);
    EXPECT_EQ (read.midiFile, expected.midiFile);
    EXPECT_EQ (read.wavFile, expected.wavFile);
    EXPECT_EQ (read.wavScore, expected.wavScore);
    // The written text carries format 1 at the top.
    EXPECT_EQ ((int) juce::JSON::parse (text)["format"], 1);
}

TEST (SongFileTest, KeysOfALaterVersionAreKeptOnEveryNoteAndAtTheTop)
{
    // Starts from a file this writer produced, then adds top-level and per-note keys. The reader
    // knows some of them (reading, tension, vibrato) and not others (backingTrack, markers,
    // phonemes).
    auto parsed = juce::JSON::parse (SongFile::write (aSong()));
    parsed.getDynamicObject()->setProperty ("backingTrack", "band.wav");
    parsed.getDynamicObject()->setProperty ("markers", juce::JSON::parse (R"([{"tick": 1920, "name": "chorus"}])"));
    auto* note = parsed["score"]["instruments"][0]["notes"][1].getDynamicObject();
    note->setProperty ("reading", "hao3");
    note->setProperty ("tension", 0.75);
    note->setProperty ("vibrato", juce::JSON::parse (R"({"depth": 30})"));
    note->setProperty ("phonemes", juce::JSON::parse (R"(["h", "ao"])"));

    SongFile::Contents read;
    ASSERT_EQ (SongFile::read (juce::JSON::toString (parsed), read), "");
    EXPECT_EQ (read.score.instruments[0].notes[1].tension, 0.75);
    EXPECT_EQ (read.score.instruments[0].notes[1].reading, "hao3");

    // The editor moved the note, set its reading back to automatic and gave it back the
    // voice's vibrato: the keys it knows are written as it holds them, the one it does not
    // know comes back as it was.
    auto& second = read.score.instruments.getReference (0).notes.getReference (1);
    // A vibrato that holds only depth is still read as present, with depth 30.
    ASSERT_TRUE (second.vibrato.has_value());
    EXPECT_EQ (second.vibrato->depth, 30.0);
    second.pitch = 65;
    second.reading = {};
    second.vibrato.reset();
    // Rewritten after the edits: reading and vibrato were cleared, so they must be absent rather
    // than carried over from the read text. phonemes, backingTrack and markers must come back as
    // read.
    const auto written = juce::JSON::parse (SongFile::write (read));

    const auto writtenNote = written["score"]["instruments"][0]["notes"][1];
    EXPECT_FALSE (writtenNote.hasProperty ("reading"));
    EXPECT_EQ ((int) writtenNote["pitch"], 65);
    EXPECT_EQ ((double) writtenNote["tension"], 0.75);
    EXPECT_FALSE (writtenNote.hasProperty ("vibrato"));
    EXPECT_EQ (writtenNote["phonemes"][1].toString(), "ao");
    // The note's id is written back as it was read, 3.
    EXPECT_EQ ((int) writtenNote["id"], 3);
    EXPECT_EQ (written["backingTrack"].toString(), "band.wav");
    EXPECT_EQ (written["markers"][0]["name"].toString(), "chorus");
}

TEST (SongFileTest, ABrokenOrNewerFileIsRefusedWithAReasonAndNothingRead)
{
    // A format number higher than the one written, which the reader must refuse.
    auto newer = juce::JSON::parse (SongFile::write (aSong()));
    newer.getDynamicObject()->setProperty ("format", 2);
    auto twice = juce::JSON::parse (SongFile::write (aSong()));
    // Gives the second note the first note's id, 7, so the ids are no longer unique.
    twice["score"]["instruments"][0]["notes"][1].getDynamicObject()->setProperty ("id", 7);

    // Each text is paired with a fragment its reason must contain. Empty text, a JSON array and
    // text cut 40 characters short all fail as not an object.
    const std::pair<juce::String, const char*> cases[] = {
        { "", "not a JSON object" },
        { "[1, 2]", "not a JSON object" },
        { SongFile::write (aSong()).dropLastCharacters (40), "not a JSON object" },
        { R"({"score": {}})", "no format" },
        { R"({"format": 1})", "no score" },
        { juce::JSON::toString (newer), "newer version of Voxlet (song format 2" },
        { juce::JSON::toString (twice), "ids are missing or given twice" },
    };

    for (const auto& [text, reason] : cases)
    {
        SongFile::Contents read;
        // A marker value: after a refused read it must still be there, showing nothing was written
        // into the target.
        read.lyrics = "untouched";
        // read is called a second time only to print the reason when the check fails.
        EXPECT_TRUE (SongFile::read (text, read).contains (reason)) << reason << ": " << SongFile::read (text, read);
        EXPECT_EQ (read.lyrics, "untouched") << reason;
    }
}
