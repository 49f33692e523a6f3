/*
 * Checks how MidiConverter turns a converted score plus typed lyrics into a vocal request handed
 * over through onScoreReady. The request always gets tempo and meter maps starting at tick zero,
 * while the tempo and meter editors receive only the score's own maps. Lyrics fill the first notes
 * in order, and the end tick is derived from the bars and meters. Scores with unusable timing are
 * refused: applyConvertedScore returns false without a report, while onConverted reports them
 * through onError.
 */
#include "import/MidiConverter.h"
#include "score/LyricRules.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
struct MidiConverterTest : public testing::Test
{
    MidiConverterTest()
    {
        // Keeps the last handover so each test can inspect the end tick and request.
        converter.onScoreReady = [this] (int endTick, createVocalRequest request) {
            ++handedOver;
            lastEndTick = endTick;
            lastRequest = request;
        };
        converter.onError = [this] (const juce::String& message) { errors.add (message); };
    }

    // A valid base score (100 bpm and 4/4 at tick 0) that each test changes only where it needs
    // to.
    static midiConverterResult score (int ticksPerBeat = 480, int bars = 16)
    {
        midiConverterResult result;
        result.metadata.ticksPerBeat = ticksPerBeat;
        result.metadata.numberOfBars = bars;
        result.metadata.tempoChanges.add ({ 0, 100.0 });
        result.metadata.timeSignatureChanges.add ({ 0, 4, 4 });
        return result;
    }

    Settings settings;
    TempoEditor tempoEditor;
    TimeSignatureEditor meterEditor;
    MidiConverter converter { settings, tempoEditor, meterEditor };

    int handedOver = 0;
    int lastEndTick = -1;
    createVocalRequest lastRequest;
    juce::StringArray errors;
};
} // namespace

TEST_F (MidiConverterTest, MapsStartAtTickZeroInTheRequestButTheEditorsGetTheScoresOwn)
{
    auto result = score();
    // The only tempo starts at tick 480, and there is no meter at all.
    result.metadata.tempoChanges = listOf<tempoChange> ({ { 480, 90.0 } });
    result.metadata.timeSignatureChanges.clear();

    int edits = 0;
    tempoEditor.onChange = [&] { ++edits; };
    meterEditor.onChange = [&] { ++edits; };

    ASSERT_TRUE (converter.applyConvertedScore (result, {}));

    ASSERT_EQ (handedOver, 1);
    // The request gets 120 bpm and 4/4 at tick 0 added in front; the editors get only the tempo at
    // 480 and an empty meter list.
    EXPECT_EQ (lastRequest.metadata.tempoChanges, listOf<tempoChange> ({ { 0, 120.0 }, { 480, 90.0 } }));
    EXPECT_EQ (lastRequest.metadata.timeSignatureChanges, listOf<timeSignatureChange> ({ { 0, 4, 4 } }));
    EXPECT_EQ (tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 480, 90.0 } }));
    EXPECT_TRUE (meterEditor.getTimeSignatureChanges().isEmpty());
    // 960 ticks: the first beat at 120 bpm takes 0.5 s, and the second at 90 bpm takes 666666 µs,
    // truncated to whole microseconds.
    EXPECT_NEAR (tempoEditor.secondsAtTick (960, 480), 0.5 + 0.666666, 1e-9); // whole microseconds per quarter
    // Filling the editors from a score fires none of their onChange callbacks.
    EXPECT_EQ (edits, 0);
}

TEST_F (MidiConverterTest, MapsAlreadyAtTickZeroStayAsTheyAre)
{
    auto result = score();
    result.metadata.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 3, 4 }, { 2880, 6, 8 } });

    converter.applyConvertedScore (result, {});

    EXPECT_EQ (lastRequest.metadata.tempoChanges, listOf<tempoChange> ({ { 0, 100.0 } }));
    EXPECT_EQ (lastRequest.metadata.timeSignatureChanges, result.metadata.timeSignatureChanges);
    EXPECT_EQ (lastRequest.metadata.ticksPerBeat, 480);
    EXPECT_EQ (lastRequest.metadata.numberOfBars, 16);
}

TEST_F (MidiConverterTest, LyricsGoOntoTheFirstNotesAndTheRestKeepTheirWords)
{
    auto result = score();
    vocalInstrument voice;
    voice.program = "from service";
    for (int i = 0; i < 5; ++i)
        voice.notes.add ({ i * 480, i * 480 + 400, "w" + juce::String (i), 60 + i });
    voice.controlChanges.add ({ 0, 7, 100 });
    result.instruments.add (voice);
    result.instruments.add ({ "dropped", {}, {} });

    // Only 我, 們 and 你 land on notes; love is placed on none, and notes 3 and 4 keep their own
    // words.
    converter.applyConvertedScore (result, utf8 ("我們, love 你"));

    ASSERT_EQ (lastRequest.instruments.size(), 1);
    const auto& notes = lastRequest.instruments[0].notes;
    ASSERT_EQ (notes.size(), 5);
    EXPECT_EQ (notes[0].word, utf8 ("我"));
    EXPECT_EQ (notes[1].word, utf8 ("們"));
    EXPECT_EQ (notes[2].word, utf8 ("你"));
    EXPECT_EQ (notes[3].word, "w3");
    EXPECT_EQ (notes[4].word, "w4");
    EXPECT_EQ (notes[4].pitch, 64);
    EXPECT_EQ (lastRequest.instruments[0].program, "from service");
    EXPECT_EQ (lastRequest.instruments[0].controlChanges.size(), 1);
}

TEST_F (MidiConverterTest, MoreWordsThanNotesAndNoInstruments)
{
    auto result = score();
    vocalInstrument voice;
    voice.notes.add ({ 0, 480, {}, 60 });
    result.instruments.add (voice);

    // Extra words are left over. A score with no instruments still gives one instrument with no
    // notes.
    converter.applyConvertedScore (result, utf8 ("一二三"));
    ASSERT_EQ (lastRequest.instruments[0].notes.size(), 1);
    EXPECT_EQ (lastRequest.instruments[0].notes[0].word, utf8 ("一"));

    converter.applyConvertedScore (score(), utf8 ("一二三"));
    ASSERT_EQ (lastRequest.instruments.size(), 1);
    EXPECT_TRUE (lastRequest.instruments[0].notes.isEmpty());
}

TEST_F (MidiConverterTest, EndTickIsTheLastSixteenthOfTheLastBar)
{
    struct Case
    {
        const char* name;
        int ticksPerBeat, bars;
        std::vector<timeSignatureChange> meters;
        int endTick;
    };

    // The expected ticks follow tpb × (bars × beats − 1) − tpb / 4. For 4/4 that is 480 × 63 − 120
    // = 30120. For 6/8 the beat is 240 ticks, but the sixteenth stays 120: 2880 + 240 × 11 − 120 =
    // 5400.
    const Case cases[] = {
        { "16 bars of 4/4", 480, 16, { { 0, 4, 4 } }, 480 * (16 * 4 - 1) - 120 },
        { "no meter counts as 4/4", 480, 16, {}, 30120 },
        { "3/4 then 6/8", 480, 4, { { 0, 3, 4 }, { 2880, 6, 8 } }, 2880 + 240 * ((4 - 2) * 6 - 1) - 120 },
        { "a meter beyond the end is passed over", 480, 2, { { 0, 4, 4 }, { 1920 * 5, 3, 4 } }, 480 * (2 * 4 - 1) - 120 },
        { "96 ticks per beat", 96, 8, { { 0, 4, 4 } }, 96 * (8 * 4 - 1) - 24 },
        { "no bars", 480, 0, { { 0, 4, 4 } }, -480 - 120 },
    };

    for (const auto& c : cases)
    {
        auto result = score (c.ticksPerBeat, c.bars);
        result.metadata.timeSignatureChanges = toArray (c.meters);
        // The static endTickOf and the end tick handed over with the request must agree.
        EXPECT_EQ (MidiConverter::endTickOf (result), c.endTick) << c.name;

        converter.applyConvertedScore (result, {});
        EXPECT_EQ (lastEndTick, c.endTick) << c.name;
    }
}

TEST_F (MidiConverterTest, ScoresTheTempoMapCannotUseAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void (midiConverterResult&)> spoil;
    };

    const Case cases[] = {
        { "no ticks per beat", [] (midiConverterResult& r) { r.metadata.ticksPerBeat = 0; } },
        { "negative ticks per beat", [] (midiConverterResult& r) { r.metadata.ticksPerBeat = -480; } },
        { "tempo 0", [] (midiConverterResult& r) { r.metadata.tempoChanges.add ({ 960, 0.0 }); } },
        { "negative tempo", [] (midiConverterResult& r) { r.metadata.tempoChanges.getReference (0).tempo = -60.0; } },
        { "denominator 0", [] (midiConverterResult& r) { r.metadata.timeSignatureChanges.getReference (0).denominator = 0; } },
        { "numerator 0", [] (midiConverterResult& r) { r.metadata.timeSignatureChanges.getReference (0).numerator = 0; } },
    };

    for (const auto& c : cases)
    {
        auto result = score();
        c.spoil (result);
        handedOver = 0;
        errors.clear();
        // The editor starts at 77 bpm, which a refused score must leave untouched.
        tempoEditor.setTempoChanges (480, listOf<tempoChange> ({ { 0, 77.0 } }));

        // Restored at start: not applied, nothing shown.
        EXPECT_FALSE (converter.applyConvertedScore (result, {})) << c.name;
        EXPECT_EQ (handedOver, 0) << c.name;
        EXPECT_TRUE (errors.isEmpty()) << c.name;

        // Converted: reported like any conversion failure.
        converter.onConverted (result, "{}");
        EXPECT_EQ (handedOver, 0) << c.name;
        ASSERT_EQ (errors.size(), 1) << c.name;
        EXPECT_TRUE (errors[0].startsWith ("invalid score: ")) << errors[0];

        // The editors keep what they had.
        EXPECT_EQ (tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 77.0 } })) << c.name;
    }
}

TEST_F (MidiConverterTest, ConvertedScoreUsesTheLyricsOfTheDrop)
{
    auto result = score();
    vocalInstrument voice;
    voice.notes.add ({ 0, 480, {}, 60 });
    result.instruments.add (voice);
    // onConverted takes its lyrics from lyricsAtDrop, which holds the lyrics present when the file
    // was dropped.
    converter.lyricsAtDrop = utf8 ("好");

    converter.onConverted (result, "{}");

    ASSERT_EQ (handedOver, 1);
    EXPECT_EQ (lastRequest.instruments[0].notes[0].word, utf8 ("好"));
    EXPECT_TRUE (errors.isEmpty());
}

// A file's words arrive in lines, broken where its melody rests a beat or more; the breaks
// are not sung, so every note keeps its own word.
TEST_F (MidiConverterTest, AFilesWordsAreBrokenIntoLinesAtItsRests)
{
    auto result = score();
    vocalInstrument voice;
    voice.notes.add ({ 0, 480, utf8 ("天"), 60 });
    voice.notes.add ({ 480, 960, utf8 ("空"), 62 });
    voice.notes.add ({ 1200, 1440, utf8 ("好"), 64 }); // after half a beat: same line
    voice.notes.add ({ 1920, 2400, utf8 ("藍"), 65 }); // after a beat: a new line
    voice.notes.add ({ 3840, 4320, {}, 60 }); // after a rest, with no word
    voice.notes.add ({ 4320, 4800, utf8 ("雲"), 62 });
    voice.notes.add ({ 4800, 5280, utf8 ("白"), 64 });
    result.instruments.add (voice);

    const auto lyrics = MidiConverter::lyricsWithWordsOf (result, {});
    // The rest of 240 ticks keeps 好 on the line; rests of 480 ticks or more start a new line; the
    // wordless note becomes a placeholder character.
    EXPECT_EQ (lyrics, utf8 ("天空好\n藍\n＿雲白"));
    // splitLyrics turns the placeholder into an empty entry, so each of the seven notes keeps its
    // place.
    EXPECT_EQ (splitLyrics (lyrics).joinIntoString ("|"), utf8 ("天|空|好|藍||雲|白")); // the gap holds a place, silent
    // Seven notes, but the wordless one is not sung, which leaves six.
    EXPECT_EQ (countSung (lyrics), 6);
}
