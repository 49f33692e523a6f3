/*
 * Tests TempoEditor and TimeSignatureEditor on their own. Loading marks with setTempoChanges or
 * setTimeSignatureChanges must not call onChange, while each edit that changes the marks calls it
 * once and an edit that is refused calls it never. Tempo cases run from a fresh editor loaded with
 * marks at 0 and 960; after each edit the marks must equal the expected list, and the editor's own
 * seconds for a tick must equal what TempoMap builds from that list.
 */
#include "support/ScoreComparisons.h"
#include "track/TempoEditor.h"
#include "track/TimeSignatureEditor.h"

#include <gtest/gtest.h>

TEST (TempoEditor, LoadingAScoreReplacesTheMapWithoutReportingAnEdit)
{
    TempoEditor editor;
    int edits = 0;
    editor.onChange = [&] { ++edits; };

    editor.setTempoChanges (480, listOf<tempoChange> ({ { 0, 120.0 }, { 1920, 60.0 } }));

    EXPECT_EQ (edits, 0);
    EXPECT_EQ (editor.getTempoChanges(), listOf<tempoChange> ({ { 0, 120.0 }, { 1920, 60.0 } }));
    // From 0 to 1920 at 120 bpm is four beats, 2 seconds; 1920 to 2400 is one beat at 60 bpm, 1
    // second: 3.0 in all, and tickAtSeconds must invert it exactly.
    EXPECT_DOUBLE_EQ (editor.secondsAtTick (2400, 480), 3.0);
    EXPECT_EQ (editor.tickAtSeconds (3.0, 480), 2400);
    EXPECT_EQ (editor.tempoAt (2000), 60.0);
}

// A typed tempo changes the mark in force, or starts one of its own on a bar line; a mark
// is taken out by its tick, never the first. The map follows every edit.
TEST (TempoEditor, EditsChangeAddOrRemoveOneMarkAndLeaveTheOthers)
{
    struct Case
    {
        const char* name;
        std::function<void (TempoEditor&)> edit;
        std::vector<std::pair<int, double>> after;
        int edits;
    };

    // The last argument of setTempoAt says whether the tick is a bar line. Off a bar line the mark
    // in force changes: 1200 changes the mark at 960, 500 the one at 0. On a bar line with no mark
    // a new one is added; on a mark's own tick that mark is replaced. Removing at 0 or where no
    // mark is returns false and counts no edit.
    const Case cases[] = {
        { "inside the second mark's reach", [] (auto& e) { e.setTempoAt (1200, 90, false); }, { { 0, 100.0 }, { 960, 90.0 } }, 1 },
        { "before the second mark", [] (auto& e) { e.setTempoAt (500, 90, false); }, { { 0, 90.0 }, { 960, 50.0 } }, 1 },
        { "a bar line of its own", [] (auto& e) { e.setTempoAt (3840, 90, true); }, { { 0, 100.0 }, { 960, 50.0 }, { 3840, 90.0 } }, 1 },
        { "a bar line between marks", [] (auto& e) { e.setTempoAt (480, 90, true); }, { { 0, 100.0 }, { 480, 90.0 }, { 960, 50.0 } }, 1 },
        { "the bar line of a mark", [] (auto& e) { e.setTempoAt (960, 90, true); }, { { 0, 100.0 }, { 960, 90.0 } }, 1 },
        { "the start", [] (auto& e) { e.setTempoAt (0, 90, true); }, { { 0, 90.0 }, { 960, 50.0 } }, 1 },
        { "remove the second", [] (auto& e) { EXPECT_TRUE (e.removeTempoAt (960)); }, { { 0, 100.0 } }, 1 },
        { "never the first", [] (auto& e) { EXPECT_FALSE (e.removeTempoAt (0)); }, { { 0, 100.0 }, { 960, 50.0 } }, 0 },
        { "no mark there", [] (auto& e) { EXPECT_FALSE (e.removeTempoAt (961)); }, { { 0, 100.0 }, { 960, 50.0 } }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempoEditor editor;
        int edits = 0;
        editor.onChange = [&] { ++edits; };
        editor.setTempoChanges (480, listOf<tempoChange> ({ { 0, 100.0 }, { 960, 50.0 } }));

        c.edit (editor);

        juce::Array<tempoChange> expected;
        for (const auto& [time, tempo] : c.after)
            expected.add ({ time, tempo });
        EXPECT_EQ (editor.getTempoChanges(), expected);
        EXPECT_EQ (edits, c.edits);
        // 4800 is past every mark, so a wrong tempo anywhere changes the seconds.
        EXPECT_DOUBLE_EQ (editor.secondsAtTick (4800, 480), TempoMap::secondsAtTick (TempoMap::build (480, expected), 4800, 480));
    }
}

TEST (TimeSignatureEditor, LoadAndEdit)
{
    TimeSignatureEditor editor;
    int edits = 0;
    editor.onChange = [&] { ++edits; };

    // Before anything is loaded the meter is 4/4.
    EXPECT_EQ (editor.meterAt (0).numerator, 4);
    EXPECT_EQ (editor.meterAt (0).denominator, 4);

    editor.setTimeSignatureChanges (listOf<timeSignatureChange> ({ { 0, 3, 4 }, { 2880, 6, 8 } }));
    EXPECT_EQ (edits, 0);
    EXPECT_EQ (editor.meterAt (3000).numerator, 6);

    // Inside the second meter: it changes; a bar line of its own: a new mark; the first is
    // never removed.
    editor.setTimeSignatureAt (3000, 5, 8, false);
    EXPECT_EQ (editor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, 3, 4 }, { 2880, 5, 8 } }));
    editor.setTimeSignatureAt (1440, 2, 4, true);
    EXPECT_EQ (editor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, 3, 4 }, { 1440, 2, 4 }, { 2880, 5, 8 } }));
    EXPECT_FALSE (editor.removeTimeSignatureAt (0));
    EXPECT_TRUE (editor.removeTimeSignatureAt (2880));
    EXPECT_EQ (editor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, 3, 4 }, { 1440, 2, 4 } }));
    // Two set calls and one successful removal make 3; the load and the refused removal at 0 are
    // not counted.
    EXPECT_EQ (edits, 3);
}
