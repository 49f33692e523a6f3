#include "document/CurveEdit.h"
#include "import/MidiConverter.h"
#include "import/MidiExporter.h"
#include "MidiScoreConverter.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
createVocalRequest scoreOf (std::initializer_list<vocalNote> notes)
{
    createVocalRequest score;
    score.metadata.tempoChanges = {};
    score.metadata.tempoChanges.add ({ 0, 90.0 });
    score.metadata.tempoChanges.add ({ 1920, 150.0 });
    score.metadata.timeSignatureChanges = {};
    score.metadata.timeSignatureChanges.add ({ 0, 6, 8 });
    for (const auto& note : notes)
        score.instruments.getReference (0).notes.add (note);
    return score;
}

// The events of a track as "tick kind value" lines, in file order.
juce::StringArray eventsOf (const juce::MidiMessageSequence& track)
{
    juce::StringArray lines;
    for (const auto* event : track)
    {
        const auto& m = event->message;
        const auto tick = juce::String ((int) m.getTimeStamp()) + " ";
        if (m.isNoteOn())
            lines.add (tick + "on " + juce::String (m.getNoteNumber()));
        else if (m.isNoteOff())
            lines.add (tick + "off " + juce::String (m.getNoteNumber()));
        else if (m.isTextMetaEvent())
            lines.add (tick + "lyric " + m.getTextFromTextMetaEvent());
    }
    return lines;
}

// The file as the service's conversion reads it back; nothing when it is refused.
std::optional<midiConverterResult> readBack (const juce::MidiFile& file)
{
    juce::MemoryOutputStream bytes;
    midiConverterResult back;

    if (! file.writeTo (bytes) || MidiScoreConverter::convert (bytes.getData(), bytes.getDataSize(), back) != MidiScoreConverter::Outcome::converted)
        return std::nullopt;

    return back;
}
} // namespace

TEST (MidiExporter, NotesSungOneAfterAnotherEndBeforeTheNextLyricAndStart)
{
    // The same pitch twice without a gap, a zero-length note, a note without a word.
    const auto file = MidiExporter::toMidiFile (scoreOf ({ { 0, 480, utf8 ("一"), 60 }, { 480, 960, utf8 ("二"), 60 }, { 960, 960, utf8 ("三"), 62 }, { 960, 1440, {}, 64 } }));

    ASSERT_EQ (file.getNumTracks(), 2);
    juce::StringArray expected;
    for (const auto* line : { "0 lyric 一", "0 on 60", "480 off 60", "480 lyric 二", "480 on 60", "960 off 60", "960 lyric 三", "960 on 62", "960 on 64", "960 off 62", "1440 off 64" })
        expected.add (utf8 (line));
    EXPECT_EQ (eventsOf (*file.getTrack (1)).joinIntoString ("|"), expected.joinIntoString ("|"));

    // Tempo in whole microseconds a beat; the meter as it is.
    std::vector<double> tempos;
    for (const auto* event : *file.getTrack (0))
        if (event->message.isTempoMetaEvent())
            tempos.push_back (60.0 / event->message.getTempoSecondsPerQuarterNote());
    ASSERT_EQ (tempos.size(), 2u);
    EXPECT_NEAR (tempos[0], 90.0, 1e-3);
    EXPECT_NEAR (tempos[1], 150.0, 1e-3);
}

TEST (MidiExporter, AFileIsWrittenWholeOrNotAtAll)
{
    TemporaryFolder folder;
    const auto target = folder.get().getChildFile ("out/song_0.mid");
    ASSERT_TRUE (MidiExporter::write (scoreOf ({ { 0, 480, utf8 ("一"), 60 } }), target).wasOk());

    juce::MidiFile back;
    juce::FileInputStream in (target);
    ASSERT_TRUE (back.readFrom (in));
    EXPECT_EQ (back.getTimeFormat(), 480);

    // A folder where the file should go: refused, and no part file is left.
    const auto blocked = folder.get().getChildFile ("blocked.mid");
    ASSERT_TRUE (blocked.createDirectory());
    EXPECT_TRUE (MidiExporter::write (scoreOf ({}), blocked).failed());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (MidiExporter, ChosenReadingsGoOutWithTheirWordsAndComeBackFromTheConversion)
{
    // 行 fixed as háng, a note with only pinyin (as other singing editors write it) and a
    // plain word.
    auto score = scoreOf ({ { 0, 480, utf8 ("行"), 60 }, { 480, 960, {}, 62 }, { 960, 1440, utf8 ("好"), 64 } });
    auto& notes = score.instruments.getReference (0).notes;
    notes.getReference (0).reading = "hang2";
    notes.getReference (1).reading = "ma5";

    const auto file = MidiExporter::toMidiFile (score);
    EXPECT_TRUE (eventsOf (*file.getTrack (1)).contains (utf8 ("0 lyric 行(hang2)")));
    EXPECT_TRUE (eventsOf (*file.getTrack (1)).contains ("480 lyric ma5"));

    const auto back = readBack (file);
    ASSERT_TRUE (back.has_value());
    const auto& read = back->instruments[0].notes;
    ASSERT_EQ (read.size(), 3);
    EXPECT_EQ (read[0].word, utf8 ("行"));
    EXPECT_EQ (read[0].reading, "hang2");
    EXPECT_EQ (read[1].word, "");
    EXPECT_EQ (read[1].reading, "ma5");
    EXPECT_EQ (read[2].word, utf8 ("好"));
    EXPECT_EQ (read[2].reading, "");
}

TEST (MidiExporter, AHeldSyllableGoesOutAsADashAndComesBackAsOne)
{
    const auto score = scoreOf ({ { 0, 480, utf8 ("天"), 60 }, { 480, 960, "-", 62 }, { 960, 1440, utf8 ("空"), 64 } });

    const auto file = MidiExporter::toMidiFile (score);
    EXPECT_TRUE (eventsOf (*file.getTrack (1)).contains ("480 lyric -"));

    const auto back = readBack (file);
    ASSERT_TRUE (back.has_value());
    const auto& read = back->instruments[0].notes;
    ASSERT_EQ (read.size(), 3);
    EXPECT_EQ (read[1].word, "-");
    EXPECT_EQ (MidiConverter::lyricsWithWordsOf (*back, {}), utf8 ("天-空"));
}

// The accompaniment goes out as tracks of its own and the conversion gives it back as it
// was: programs, channels, names, notes and velocities, drums included; the melody stays.
TEST (MidiExporter, TheAccompanimentGoesOutAsItsOwnTracksAndComesBackTheSame)
{
    auto score = scoreOf ({ { 0, 480, utf8 ("天"), 60 }, { 480, 960, utf8 ("空"), 62 } });
    accompanimentPart bass { 33, 2, "Bass", {} };
    bass.notes.add ({ 0, 960, 36, 90 });
    bass.notes.add ({ 960, 1920, 36, 80 });
    accompanimentPart kit { 0, accompanimentPart::drumChannel, "Drums", {} };
    kit.notes.add ({ 0, 60, 36, 127 });
    kit.notes.add ({ 480, 540, 38, 100 });
    score.accompaniment = { bass, kit };

    const auto file = MidiExporter::toMidiFile (score);
    ASSERT_EQ (file.getNumTracks(), 4);

    const auto back = readBack (file);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (MidiConverter::lyricsWithWordsOf (*back, {}), utf8 ("天空"));
    ASSERT_EQ (back->accompaniment.size(), 2);

    for (int p = 0; p < 2; ++p)
    {
        const auto& sent = score.accompaniment.getReference (p);
        const auto& read = back->accompaniment.getReference (p);
        EXPECT_EQ (read.program, sent.program) << p;
        EXPECT_EQ (read.channel, sent.channel) << p;
        EXPECT_EQ (read.name, sent.name) << p;
        ASSERT_EQ (read.notes.size(), sent.notes.size()) << p;

        for (int n = 0; n < sent.notes.size(); ++n)
        {
            EXPECT_EQ (read.notes[n].start, sent.notes[n].start) << p << "/" << n;
            EXPECT_EQ (read.notes[n].end, sent.notes[n].end) << p << "/" << n;
            EXPECT_EQ (read.notes[n].pitch, sent.notes[n].pitch) << p << "/" << n;
            EXPECT_EQ (read.notes[n].velocity, sent.notes[n].velocity) << p << "/" << n;
        }
    }
}

// The pitch curve goes out as pitch bend under a range of 2 semitones, the loudness curve
// as expression; the conversion reads them back into the curves, within a step of the
// file's resolution, and what is beyond the file is clipped and counted.
TEST (MidiExporter, ThePitchAndLoudnessCurvesGoOutAsBendAndExpressionAndComeBack)
{
    auto score = scoreOf ({ { 0, 1920, utf8 ("天"), 60 }, { 1920, 3840, utf8 ("空"), 62 } });
    score.curves.pitch = juce::Array<curvePoint> { curvePoint { 0, 0.0 }, curvePoint { 960, 0.0 }, curvePoint { 1440, 150.0 }, curvePoint { 2400, 150.0 }, curvePoint { 2401, -300.0 } };
    score.curves.loudness = juce::Array<curvePoint> { curvePoint { 0, -6.0 }, curvePoint { 1920, -6.0 }, curvePoint { 1921, -12.0 }, curvePoint { 3000, 4.0 } };

    const auto file = MidiExporter::toMidiFile (score);
    const auto* melody = file.getTrack (1);
    ASSERT_NE (melody, nullptr);

    // The bend range is set before anything bends.
    juce::StringArray controllers;
    for (const auto* event : *melody)
        if (event->message.isController() && controllers.size() < 4)
            controllers.add (juce::String (event->message.getControllerNumber()) + "=" + juce::String (event->message.getControllerValue()));
    EXPECT_EQ (controllers.joinIntoString (" "), "101=0 100=0 6=2 38=0");

    const auto back = readBack (file);
    ASSERT_TRUE (back.has_value());
    const auto near = [] (const juce::Array<curvePoint>& points, int tick) { return CurveEdit::valueAt (points, tick, 0.0); };

    for (const auto tick : { 0, 480, 1200, 1440, 2000, 2399 })
        EXPECT_NEAR (near (back->curves.pitch, tick), near (score.curves.pitch, tick), 3.0) << tick;

    EXPECT_NEAR (near (back->curves.pitch, 3000), -200.0, 0.5) << "clipped to the bend range";
    EXPECT_NEAR (near (back->curves.loudness, 960), -6.0, 0.2);
    EXPECT_NEAR (near (back->curves.loudness, 1930), near (score.curves.loudness, 1930), 0.3);
    EXPECT_NEAR (near (back->curves.loudness, 2400), near (score.curves.loudness, 2400), 0.3);
    EXPECT_NEAR (near (back->curves.loudness, 3500), 0.0, 0.1) << "clipped to full expression";

    // Read back as curves, expression is not also a controller of the part.
    for (const auto& control : back->instruments[0].controlChanges)
        EXPECT_NE (control.number, 11);

    const auto clipped = MidiExporter::clippedIn (score);
    EXPECT_EQ (clipped.bends, 1);
    EXPECT_EQ (clipped.loudness, 1);

    // Without curves nothing bends.
    score.curves = {};
    const auto plain = MidiExporter::toMidiFile (score);
    for (const auto* event : *plain.getTrack (1))
        EXPECT_FALSE (event->message.isPitchWheel() || event->message.isController());
}
