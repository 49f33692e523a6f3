#include "document/NoteOperations.h"
#include "support/DocumentShape.h"
#include "support/ScoreComparisons.h"

#include <gtest/gtest.h>

namespace
{
const Shape start { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 64 } };
const auto beat = [] (int) { return 480; };
} // namespace

// The same edits the roll's keys make, on the document alone: each one step, undone back to
// the start and redone to its result.
TEST (NoteOperationsTest, EachEditIsOneStepThatUndoesAndRedoes)
{
    struct Case
    {
        const char* name;
        std::function<void (NoteOperations&, const std::vector<int>& ids)> edit;
        int steps;
        Shape after;
    };

    const Case cases[] = {
        { "remove the middle one", [] (auto& o, auto& ids) { o.remove ({ ids[1] }); }, 1, { { 0, 480, 60 }, { 960, 1440, 64 } } },
        { "nudge up a semitone", [] (auto& o, auto& ids) { o.nudge ({ ids[1] }, 0, 1, beat); }, 1, { { 0, 480, 60 }, { 480, 960, 63 }, { 960, 1440, 64 } } },
        { "nudge right a step", [] (auto& o, auto& ids) { o.nudge ({ ids[1] }, 1, 0, beat); }, 1, { { 0, 480, 60 }, { 960, 1440, 62 }, { 960, 1440, 64 } } },
        { "duplicate two", [] (auto& o, auto& ids) { o.duplicate ({ ids[0], ids[1] }, beat); }, 1, { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 60 }, { 960, 1440, 64 }, { 1440, 1920, 62 } } },
        { "copy and paste", [] (auto& o, auto& ids) { o.copy ({ ids[0], ids[1] }); o.paste (3840); }, 1, { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 64 }, { 3840, 4320, 60 }, { 4320, 4800, 62 } } },
        { "cut and paste", [] (auto& o, auto& ids) { o.cut ({ ids[0] }); o.paste (1920); }, 2, { { 480, 960, 62 }, { 960, 1440, 64 }, { 1920, 2400, 60 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SongDocument document;
        NoteOperations operations (document);
        const auto ids = document.replaceNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));

        c.edit (operations, ids);
        EXPECT_EQ (shapeOf (document), c.after);

        for (int i = 0; i < c.steps; ++i)
            ASSERT_TRUE (document.undo());
        EXPECT_EQ (shapeOf (document), start);
        EXPECT_FALSE (document.canUndo());

        for (int i = 0; i < c.steps; ++i)
            ASSERT_TRUE (document.redo());
        EXPECT_EQ (shapeOf (document), c.after);
    }
}

TEST (NoteOperationsTest, NudgesStopAtTheEdgesAndMoveTheNotesAsOne)
{
    SongDocument document;
    NoteOperations operations (document);
    const auto ids = document.replaceNotes (listOf<vocalNote> ({ { 240, 480, {}, 126 }, { 480, 960, {}, 120 } }));

    // Two octaves up would take the higher note past 127: only one semitone goes.
    EXPECT_EQ (operations.nudge (ids, 0, 24, beat), std::make_pair (0, 1));
    // A beat left would take the earlier note before 0: half a beat goes, for both.
    EXPECT_EQ (operations.nudge (ids, -1, 0, beat), std::make_pair (-240, 0));
    EXPECT_EQ (shapeOf (document), Shape ({ { 0, 240, 127 }, { 240, 720, 121 } }));

    // At both edges, nothing is left to move and no step is made.
    document.forgetHistory();
    EXPECT_EQ (operations.nudge (ids, -1, 1, beat), std::make_pair (0, 0));
    EXPECT_FALSE (document.canUndo());

    // Notes of no length duplicate a grid step on; nothing chosen, nothing done.
    const auto dots = document.replaceNotes (listOf<vocalNote> ({ { 960, 960, {}, 60 } }));
    EXPECT_EQ (operations.duplicate (dots, [] (int tick) { return tick == 960 ? 120 : 0; }).size(), 1u);
    EXPECT_EQ (shapeOf (document), Shape ({ { 960, 960, 60 }, { 1080, 1080, 60 } }));
    EXPECT_TRUE (operations.duplicate ({}, beat).empty());
    EXPECT_FALSE (operations.remove ({ 9999 }));
}

// One vocal line sings one note at a time: a note put where another sounds trims the earlier
// of the two, in the same step; notes that start together are left for the roll to flag.
TEST (NoteOperationsTest, ANoteMovedIntoAnotherTrimsTheEarlierOne)
{
    struct Case
    {
        const char* name;
        vocalNote movedTo; // where the middle note goes
        Shape after;
    };

    const Case cases[] = {
        { "into the first's tail: the first ends where it starts", { 240, 720, {}, 62 }, { { 0, 240, 60 }, { 240, 720, 62 }, { 960, 1440, 64 } } },
        { "stretched over the third: it ends where the third starts", { 480, 1200, {}, 62 }, start },
        { "over both: the first ends, it stops at the third", { 240, 1200, {}, 62 }, { { 0, 240, 60 }, { 240, 960, 62 }, { 960, 1440, 64 } } },
        { "onto the first's start: both stay", { 0, 480, {}, 62 }, { { 0, 480, 60 }, { 0, 480, 62 }, { 960, 1440, 64 } } },
        { "nowhere near: nothing else changes", { 1920, 2400, {}, 62 }, { { 0, 480, 60 }, { 960, 1440, 64 }, { 1920, 2400, 62 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SongDocument document;
        NoteOperations operations (document);
        const auto ids = document.replaceNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));

        document.beginStep();
        document.edit (operations.withOverlapsTrimmed ({ { ids[1], document.notes().at (ids[1]), c.movedTo } }));
        EXPECT_EQ (shapeOf (document), c.after);

        ASSERT_TRUE (document.undo());
        EXPECT_EQ (shapeOf (document), start);
        EXPECT_FALSE (document.canUndo());
    }
}

TEST (NoteOperationsTest, ANudgeIntoTheNextNoteTrimsItAndAReadingChoiceTrimsNothing)
{
    SongDocument document;
    NoteOperations operations (document);
    // Overlapping already, as an imported file may be.
    const auto ids = document.replaceNotes (listOf<vocalNote> ({ { 0, 720, {}, 60 }, { 480, 960, {}, 62 } }));
    EXPECT_EQ (document.overlapping(), (std::set<int> { ids[0], ids[1] }));

    auto chosen = document.notes().at (ids[1]);
    chosen.reading = "hang2";
    document.edit (operations.withOverlapsTrimmed ({ { ids[1], document.notes().at (ids[1]), chosen } }));
    EXPECT_EQ (shapeOf (document), (Shape { { 0, 720, 60 }, { 480, 960, 62 } }));

    operations.nudge ({ ids[1] }, 1, 0, [] (int) { return 120; });
    EXPECT_EQ (shapeOf (document), (Shape { { 0, 600, 60 }, { 600, 1080, 62 } }));
    EXPECT_TRUE (document.overlapping().empty());
}

TEST (NoteOperationsTest, OverlapsAreFoundAcrossPitchesAndNotesOfNoLengthOverlapNothing)
{
    SongDocument document;
    const auto ids = document.replaceNotes (listOf<vocalNote> ({
        { 0, 1920, {}, 60 }, // holds under the next two
        { 480, 600, {}, 72 },
        { 960, 1000, {}, 48 },
        { 1920, 2400, {}, 60 }, // touches, does not overlap
        { 2000, 2000, {}, 64 }, // no length
        { 2400, 2880, {}, 65 },
    }));

    EXPECT_EQ (document.overlapping(), (std::set<int> { ids[0], ids[1], ids[2] }));
}
