/*
 * Exercises SongDocument through its public calls. A fixture loads three notes out of start order,
 * listens for note and lyric changes, and drives a fake clock so runs of typing can be timed.
 * Edits go through beginStep and then edit or perform. Each test checks the resulting note shapes,
 * lyrics and listener calls, then walks undo and redo to show each step comes back whole. The last
 * test rebuilds a fresh document for each case and checks that words follow their notes through
 * additions, removals and moves.
 */
#include "document/SettledPairAction.h"
#include "document/SongDocument.h"
#include "document/SwapAction.h"

#include "support/DocumentShape.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// Records what the document reports: one entry for each note change, with the direction it ran,
// and the full lyrics each time they change.
struct Heard : public SongDocument::Listener
{
    void notesChanged (const std::vector<NoteChange>& changes, bool forward) override
    {
        for (const auto& change : changes)
            told.push_back ({ change.id, forward });
    }

    // Reads the lyrics back through document, so that pointer must be set before any lyric change
    // is heard; the fixture sets it right after adding the listener.
    void lyricsChanged() override { lyrics.add (document->lyrics()); }

    const SongDocument* document = nullptr;
    std::vector<std::pair<int, bool>> told;
    juce::StringArray lyrics;
};

struct SongDocumentTest : public testing::Test
{
    SongDocumentTest()
    {
        // ids come back in the order the notes were given, not in start order: ids[0] is the note
        // at 960, ids[1] the note at 0, ids[2] the note at 480.
        ids = document.replaceNotes (listOf<vocalNote> ({ { 960, 1440, {}, 64 }, { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
        document.addListener (heard);
        heard.document = &document;
        // Time comes from now instead of the system, so type can place each keystroke inside or
        // past the typing pause at will.
        document.clock = [this] { return now; };
    }

    // Advances the clock before each keystroke. The default of 100 keeps keystrokes in one run, as
    // the typing tests rely on, while typingPause + 1 starts a new run.
    void type (const juce::String& text, juce::uint32 after = 100)
    {
        now += after;
        document.typeLyrics (text);
    }

    // heard is declared after document and so is destroyed first; removing it here keeps the
    // document from holding a pointer to a dead listener.
    ~SongDocumentTest() override { document.removeListener (heard); }

    // Opens a step before the edit, so each call here is its own undo step.
    void step (std::vector<NoteChange> changes)
    {
        document.beginStep();
        document.edit (std::move (changes));
    }

    SongDocument document;
    Heard heard;
    std::vector<int> ids;
    juce::uint32 now = 1000;
};
} // namespace

TEST_F (SongDocumentTest, NotesComeInStartOrderWithoutWordsAndWithPitchesOfTheKeyboard)
{
    EXPECT_EQ (shapeOf (document), Shape ({ { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 64 } }));

    // Pitches outside 0 to 127 are clamped (300 becomes 127, -5 becomes 0). Of two notes starting
    // together, the lower comes first, and the word given with a note is dropped.
    document.replaceNotes (listOf<vocalNote> ({ { 0, 480, "啊", 300 }, { 0, 480, {}, -5 } }));
    const auto notes = document.notesInOrder();
    ASSERT_EQ (notes.size(), 2);
    EXPECT_EQ (notes[0].pitch, 0);
    EXPECT_EQ (notes[1].pitch, 127);
    EXPECT_TRUE (notes[1].word.isEmpty());
}

TEST_F (SongDocumentTest, EachStepIsUndoneAndRedoneWholeAndTheListenerHearsWhichWay)
{
    const auto before = shapeOf (document);

    // A move of two notes as one step, then a new note, then a removal.
    step ({ { ids[1], vocalNote { 0, 480, {}, 60 }, vocalNote { 240, 720, {}, 61 } }, { ids[2], vocalNote { 480, 960, {}, 62 }, vocalNote { 720, 1200, {}, 63 } } });
    const auto moved = shapeOf (document);
    // newId hands out an id before any note holds it, so the addition below is a change from
    // nothing to a note.
    const auto made = document.newId();
    step ({ { made, std::nullopt, vocalNote { 1920, 2400, {}, 67 } } });
    const auto added = shapeOf (document);
    step ({ { ids[0], vocalNote { 960, 1440, {}, 64 }, std::nullopt } });
    const auto removed = shapeOf (document);

    EXPECT_EQ (moved, Shape ({ { 240, 720, 61 }, { 720, 1200, 63 }, { 960, 1440, 64 } }));
    EXPECT_EQ (removed, Shape ({ { 240, 720, 61 }, { 720, 1200, 63 }, { 1920, 2400, 67 } }));

    heard.told.clear();
    // Each undo returns to the shape from before its step, newest step first.
    const Shape backwards[] = { added, moved, before };

    for (const auto& expected : backwards)
    {
        ASSERT_TRUE (document.undo());
        EXPECT_EQ (shapeOf (document), expected);
    }

    EXPECT_FALSE (document.canUndo());
    // Three undos give four changes: one each for the removal and the addition, and two for the
    // move. The first change heard is the undone removal, reported as backwards.
    EXPECT_EQ (heard.told.front(), std::make_pair (ids[0], false));
    EXPECT_EQ (heard.told.size(), 4u);

    const Shape forwards[] = { moved, added, removed };

    for (const auto& expected : forwards)
    {
        ASSERT_TRUE (document.redo());
        EXPECT_EQ (shapeOf (document), expected);
    }

    EXPECT_FALSE (document.canRedo());
    // The last redo reapplies the removal, and it is heard as forward.
    EXPECT_EQ (heard.told.back(), std::make_pair (ids[0], true));
}

TEST_F (SongDocumentTest, ANewEditDropsWhatCouldBeRedoneAndReplacingTheNotesForgetsTheHistory)
{
    step ({ { ids[1], vocalNote { 0, 480, {}, 60 }, vocalNote { 0, 480, {}, 72 } } });
    ASSERT_TRUE (document.undo());
    // A new step after an undo discards the undone pitch-72 step, so nothing is left to redo.
    step ({ { ids[1], vocalNote { 0, 480, {}, 60 }, vocalNote { 0, 480, {}, 48 } } });
    EXPECT_FALSE (document.canRedo());
    // Element 0 of the shape is the note at tick 0, ids[1], which is now at pitch 48.
    EXPECT_EQ (std::get<2> (shapeOf (document)[0]), 48);

    const auto fresh = document.replaceNotes (listOf<vocalNote> ({ { 0, 960, {}, 55 } }));
    EXPECT_FALSE (document.canUndo());
    EXPECT_FALSE (document.undo());
    EXPECT_EQ (shapeOf (document), Shape ({ { 0, 960, 55 } }));

    // Ids are never given twice, so an old step could never name a new note.
    for (const auto id : ids)
        EXPECT_NE (fresh[0], id);
}

TEST_F (SongDocumentTest, AnOwnersActionPairedWithNotesIsAppliedAfterThemBothWays)
{
    // What the owner's action sees of the notes when it is applied.
    std::vector<int> countsSeen;
    // header stands for owner state outside the notes; the SwapAction sets it to 21 on perform and
    // back to 16 on undo.
    int header = 16;
    document.beginStep();
    // The pair applies the note removal first and the swap after it, in both directions. On
    // perform the swap sees 2 notes (ids[0] already gone); on undo it sees 3 (ids[0] already
    // back). That gives countsSeen of 2 then 3.
    document.perform (std::make_unique<SettledPairAction> (document.actionFor ({ { ids[0], vocalNote { 960, 1440, {}, 64 }, std::nullopt } }),
                                                           std::make_unique<SwapAction<int>> (16, 21, [&] (const int& value) {
                                                               header = value;
                                                               countsSeen.push_back ((int) document.notes().size());
                                                           })));
    EXPECT_EQ (header, 21);
    ASSERT_TRUE (document.undo());
    EXPECT_EQ (header, 16);
    EXPECT_EQ (countsSeen, std::vector<int> ({ 2, 3 }));
}

TEST_F (SongDocumentTest, ARunOfTypingIsOneStepThatAPauseOrAnotherEditEnds)
{
    // Each keystroke passes the whole text so far, 100 after the one before, so all three fall
    // into one run.
    type ("a");
    type ("ab");
    type ("abc");
    ASSERT_EQ (heard.lyrics, juce::StringArray ({ "a", "ab", "abc" }));

    // Undone at once, and the listener hears the text before the run once, not every
    // keystroke's.
    heard.lyrics.clear();
    ASSERT_TRUE (document.undo());
    EXPECT_EQ (document.lyrics(), juce::String());
    EXPECT_EQ (heard.lyrics, juce::StringArray ({ "" }));
    EXPECT_FALSE (document.canUndo());
    ASSERT_TRUE (document.redo());
    EXPECT_EQ (document.lyrics(), "abc");

    // A pause starts a step; so does an edit of the notes between two keystrokes.
    type ("abcd", SongDocument::typingPause + 1);
    step ({ { ids[0], document.notes().at (ids[0]), vocalNote { 0, 240, {}, 60 } } });
    type ("abcde");
    type ("abcdef");

    // Undo order, newest first: the run abcde, abcdef goes back to abcd; the note step leaves
    // abcd; the paused keystroke goes back to abc; the first run goes back to empty. The note step
    // between keystrokes is what split abcde from the abcd step.
    const juce::StringArray expected[] = { { "abcd" }, { "abcd" }, { "abc" }, {} };
    for (const auto& lyrics : expected)
    {
        document.undo();
        // An empty expectation stands for the empty string.
        EXPECT_EQ (document.lyrics(), lyrics.isEmpty() ? juce::String() : lyrics[0]);
    }
}

TEST_F (SongDocumentTest, UndoingTypingLeavesTheNotesStepsBe)
{
    type ("la");
    step ({ { ids[0], document.notes().at (ids[0]), vocalNote { 0, 240, {}, 60 } } });
    const auto moved = shapeOf (document);

    // undoTyping only acts when the newest step is typing. Here the newest step is the note move,
    // so nothing changes.
    EXPECT_FALSE (document.canUndoTyping());
    EXPECT_FALSE (document.undoTyping());
    EXPECT_EQ (shapeOf (document), moved);

    ASSERT_TRUE (document.undo());
    // With the move undone, the typing step is the newest and can be undone and redone on its own.
    EXPECT_TRUE (document.undoTyping());
    EXPECT_EQ (document.lyrics(), juce::String());
    EXPECT_TRUE (document.redoTyping());
    EXPECT_EQ (document.lyrics(), "la");
    // Nothing typed is left to redo, because the next redo step is the note move.
    EXPECT_FALSE (document.redoTyping());

    // Lyrics put in place outside the history are no step, and the same text is no change.
    heard.lyrics.clear();
    document.setLyrics ("la");
    document.typeLyrics ("la");
    EXPECT_TRUE (heard.lyrics.isEmpty());
}

TEST_F (SongDocumentTest, TheRequestSingsTheLyricsInNoteOrderWithTheHeaderAndVoice)
{
    // Header fields and voice are copied into the request: the voice becomes model and the header
    // becomes its metadata.
    document.header.ticksPerBeat = 480;
    document.header.numberOfBars = 2;
    document.header.tempoChanges = listOf<tempoChange> ({ { 0, 90.0 } });
    document.header.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 3, 4 } });
    document.voice = "voice-a";
    // A fourth note starting with the first, lower: it takes the first word.
    document.replaceNotes (listOf<vocalNote> ({ { 960, 1440, {}, 64 }, { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 0, 480, {}, 55 } }));
    document.setLyrics (utf8 ("天空_好"));

    // request(false) leaves out notes without a word. The two notes at tick 0 run lower pitch
    // first, so 55 takes the first character and 60 the next. The underscore leaves 62 wordless,
    // and 64 takes the last character.
    const auto sung = document.request (false);
    EXPECT_EQ (sung.model, "voice-a");
    EXPECT_EQ (sung.metadata.numberOfBars, 2);
    EXPECT_EQ (sung.metadata.tempoChanges[0].tempo, 90.0);
    EXPECT_EQ (sung.metadata.timeSignatureChanges[0].numerator, 3);

    const auto& notes = sung.instruments[0].notes;
    ASSERT_EQ (notes.size(), 3);
    EXPECT_EQ (notes[0].pitch, 55);
    EXPECT_EQ (notes[0].word, utf8 ("天"));
    EXPECT_EQ (notes[1].pitch, 60);
    EXPECT_EQ (notes[2].pitch, 64);
    EXPECT_EQ (notes[2].word, utf8 ("好"));

    // The gap leaves the third note without a word: kept whole, it is there, wordless.
    const auto kept = document.request (true).instruments[0].notes;
    // request(true) keeps every note in the same order, so 62 is third.
    ASSERT_EQ (kept.size(), 4);
    EXPECT_EQ (kept[2].pitch, 62);
    EXPECT_TRUE (kept[2].word.isEmpty());
}

// Each word stays on its note whatever is done to the notes around it, in the same undo
// step: a note made among others takes a gap, a note removed takes its word out, a note
// moved past another takes its word along, and a note made after them all takes the next
// word typed ahead.
TEST_F (SongDocumentTest, EachWordStaysOnItsNote)
{
    // The notes in order: ids[1] at 0, ids[2] at 480, ids[0] at 960.
    const auto a = ids[1], b = ids[2], c = ids[0];
    // Makes a 240-tick note at start, with the given pitch.
    const auto noteAt = [] (int start, int pitch) { return vocalNote { start, start + 240, {}, pitch }; };

    const struct
    {
        const char* name;
        const char* lyrics;
        std::function<std::vector<NoteChange> (SongDocument&)> changes;
        const char* expected;
    } cases[] = {
        { "a note drawn between two", "天上，星", [] (SongDocument& d) { return std::vector<NoteChange> { { d.newId(), {}, vocalNote { 240, 400, {}, 61 } } }; }, "天＿上，星" },
        { "a note removed", "天上，星", [&] (SongDocument& d) { return std::vector<NoteChange> { { b, d.notes().at (b), {} } }; }, "天，星" },
        { "a note moved past the next", "天上星", [&] (SongDocument& d) { return std::vector<NoteChange> { { a, d.notes().at (a), SongDocument::moved (d.notes().at (a), 600, 700, 60) } }; }, "上天星" },
        { "a note drawn after them all takes the next word", "天上星空", [&] (SongDocument& d) { return std::vector<NoteChange> { { d.newId(), {}, noteAt (1920, 60) } }; }, "天上星空" },
        { "copies among others", "天上星", [&] (SongDocument& d) { return std::vector<NoteChange> { { d.newId(), {}, noteAt (100, 60) }, { d.newId(), {}, noteAt (600, 62) } }; }, "天＿上＿星" },
        { "a note without a word moved before one with", "天", [&] (SongDocument& d) { return std::vector<NoteChange> { { c, d.notes().at (c), SongDocument::moved (d.notes().at (c), 0, 100, 50) } }; }, "＿天" },
    };

    for (const auto& test : cases)
    {
        // Each case gets a fresh document, so no case sees another case's notes, lyrics or
        // history.
        SongDocument fresh;
        const auto made = fresh.replaceNotes (listOf<vocalNote> ({ { 960, 1440, {}, 64 }, { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
        // A new document hands out the same ids for the same notes, so a, b and c, taken from the
        // fixture, name the same notes here.
        ASSERT_EQ (made, ids);
        fresh.setLyrics (utf8 (test.lyrics));
        // Collects every note's word in order, wordless notes included, so the undo check below
        // compares which word sits on which note, not only the text.
        const auto sung = [&fresh] {
            juce::StringArray words;
            for (const auto& note : fresh.notesWithWords (true))
                words.add (note.word);
            return words;
        };
        const auto before = sung();

        fresh.beginStep();
        // Worked cases: drawing at 240, between a at 0 and b at 480, inserts a gap mark after the
        // first word. Moving a to 600 puts it after b at 480, so the first two words swap. Moving
        // wordless c to tick 0 at pitch 50, below the 60 of a, puts it first, so the gap mark
        // leads.
        fresh.edit (test.changes (fresh));
        EXPECT_EQ (fresh.lyrics(), utf8 (test.expected)) << test.name;

        // One step: undone, the notes and their words are back together.
        ASSERT_TRUE (fresh.undo()) << test.name;
        // Undo restores the lyrics text and, as checked next, each word on its note.
        EXPECT_EQ (fresh.lyrics(), utf8 (test.lyrics)) << test.name;
        EXPECT_EQ (sung(), before) << test.name;
        EXPECT_FALSE (fresh.canUndo()) << test.name;
    }
}
