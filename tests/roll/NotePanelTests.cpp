/*
 * Drives the roll's note panel through the shared roll fixture with synthetic clicks, drags and
 * key presses. In draw mode a press makes a note snapped to the grid cell under the pointer. In
 * select mode a rubber band picks notes, and dragging the band moves them. Positions come from xOf
 * and yOf, so ticks and pitches are chosen directly; at the fixture's scale a 480-tick quarter
 * cell is 96 pixels wide. Tests also cover undo steps, deletion keys, the note pool, lyrics words,
 * overlap marking, layout after scrolling and a written snapshot image.
 */
#include "style/DefaultTypeface.h"
#include "support/Capture.h"
#include "support/MessagePump.h"
#include "support/RollFixture.h"
#include "support/Utf8.h"

namespace
{
struct NotePanelTest : public RollFixture
{
    // Spreads the selection area over ticks 0 to 30720 and every pitch from 0 to 127, then selects
    // what lies inside. Callers that need a narrower band overwrite the range afterwards.
    void selectAll()
    {
        useMode (RollView::selectMode);
        panel.selectedArea->startTick = 0;
        panel.selectedArea->endTick = 30720;
        panel.selectedArea->firstPitch = 0;
        panel.selectedArea->secondPitch = 127;
        panel.selectInsideArea();
    }
};
} // namespace

TEST_F (NotePanelTest, DrawModeMakesANoteOnTheGridCell)
{
    useMode (RollView::drawMode);

    // Tick 1000 falls in the quarter cell from 960 to 1440, so the new note takes that whole cell.
    // The log's last line shows that the release ended the gesture.
    const auto lines = loggedBy ([&] { click (panel, { xOf (1000), yOf (60) }); });

    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    EXPECT_EQ (noteAt (0).start, 960);
    EXPECT_EQ (noteAt (0).end, 1440);
    EXPECT_EQ (noteAt (0).pitch, 60);
    EXPECT_TRUE (noteAt (0).isVisible());
    EXPECT_EQ (noteAt (0).getParentComponent(), &panel);
    EXPECT_TRUE (lines.contains ("create note => pitch:60, startTick:960, endTick:1440"));
    EXPECT_EQ (lines[lines.size() - 1], "mouse up");
}

TEST_F (NotePanelTest, DrawModeWithTheGridOffMakesABeatOrWhatADragSpans)
{
    useMode (RollView::drawMode);
    // With division 0 there is no cell to snap to. A click makes one 480-tick beat from the press,
    // and a drag keeps its raw ends to within a few ticks of rounding.
    view.setDivision (0);

    click (panel, { xOf (1000), yOf (62) });
    drag (panel, { xOf (3000), yOf (64) }, { { xOf (3700), yOf (64) } });

    ASSERT_EQ (panel.noteBox.notes.size(), 2u);
    EXPECT_EQ (noteAt (0).toRecord(), (vocalNote { 1000, 1480, {}, 62 }));
    EXPECT_NEAR (noteAt (1).start, 3000, 5);
    EXPECT_NEAR (noteAt (1).end, 3700, 5);
}

// A drag in draw mode gives the new note its length, whole grid steps from the press's cell
// to the pointer's, either way, at the pitch pressed; it is one undo step.
TEST_F (NotePanelTest, ADrawingDragSetsTheNewNotesLength)
{
    useMode (RollView::drawMode);

    // The press at tick 1000 lies in cell 960, and the pointer ends in cell 1920, so the note runs
    // from 960 to 2400. The move to row 61 is ignored.
    drag (panel, { xOf (1000), yOf (60) }, { { xOf (1500), yOf (60) }, { xOf (2000), yOf (61) } });
    // Dragging leftwards from cell 4800 to cell 3840 gives a note from 3840 to 5280, that is, from
    // the start of the pointer's cell to the end of the press's cell.
    drag (panel, { xOf (5000), yOf (67) }, { { xOf (4000), yOf (67) } });

    ASSERT_EQ (panel.noteBox.notes.size(), 2u);
    EXPECT_EQ (noteAt (0).toRecord(), (vocalNote { 960, 2400, {}, 60 }));
    EXPECT_EQ (noteAt (1).toRecord(), (vocalNote { 3840, 5280, {}, 67 }));

    // One undo removes the whole second drag, not each pointer move within it.
    ASSERT_TRUE (panel.edits.undo());
    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    EXPECT_EQ (noteAt (0).toRecord(), (vocalNote { 960, 2400, {}, 60 }));
}

TEST_F (NotePanelTest, DrawingOnANotesPlacePicksThatNote)
{
    panel.createNote (960, 1200, 60, {});
    useMode (RollView::drawMode);

    // Beside the short note, in the grid cell it starts.
    click (panel, { xOf (1300), yOf (60) });

    // A press in the cell where an existing note starts selects that note instead of making a new
    // one, and it adds nothing to the undo history.
    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    EXPECT_EQ (noteAt (0).state, MidiNote::selected);
    EXPECT_FALSE (panel.edits.document.canUndo());
}

// A note drawn into another trims the earlier of the two in the same step; notes still sung
// over each other get a red border.
TEST_F (NotePanelTest, ANoteDrawnIntoAnotherTrimsItAndOverlapsAreOutlinedInRed)
{
    panel.createNote (0, 960, 64, {});
    useMode (RollView::drawMode);

    // Tick 600 lies in cell 480 to 960, which overlaps the existing note from 0 to 960, so that
    // note is cut to end at 480 where the new one starts.
    click (panel, { xOf (600), yOf (60) });

    ASSERT_EQ (panel.noteBox.notes.size(), 2u);
    EXPECT_EQ (noteAt (0).toRecord(), (vocalNote { 0, 480, {}, 64 }));
    EXPECT_EQ (noteAt (1).toRecord(), (vocalNote { 480, 960, {}, 60 }));
    EXPECT_EQ (panel.noteBox.overlaps, 0);

    // The trim and the new note undo together, which restores the first note's full length.
    ASSERT_TRUE (panel.edits.undo());
    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    EXPECT_EQ (noteAt (0).toRecord(), (vocalNote { 0, 960, {}, 64 }));

    // Two notes that start together are both kept, and flagged.
    panel.createNote (0, 480, 67, {});
    // update() is called before the overlap count is read, so the pair starting at tick 0 is
    // counted.
    panel.noteBox.update();
    EXPECT_EQ (panel.noteBox.overlaps, 2);

    // Samples the left-edge pixel at mid-height in a note's own snapshot, where its border is
    // drawn.
    const auto border = [] (MidiNote& note) { return note.createComponentSnapshot (note.getLocalBounds()).getPixelAt (0, note.getHeight() / 2); };
    EXPECT_EQ (border (noteAt (0)), juce::Colour (MidiNote::overlapColour));
    EXPECT_EQ (border (noteAt (1)), juce::Colour (MidiNote::overlapColour));

    // After only the second note is nudged, neither note is counted as overlapping, and the first
    // loses its red border.
    panel.selectOnly ({ noteAt (1).id });
    panel.edits.nudge (1, 0);
    EXPECT_EQ (panel.noteBox.overlaps, 0);
    EXPECT_NE (border (noteAt (0)), juce::Colour (MidiNote::overlapColour));
}

TEST_F (NotePanelTest, TheLowerPartOfABlackRowMakesABlackNote)
{
    useMode (RollView::drawMode);
    const auto row = rowOfPitch (keyboard, 61);

    // One pixel above the bottom edge of pitch 61's row still lands in that row.
    click (panel, { xOf (500), row.getEnd() - 1.0f });

    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    EXPECT_EQ (noteAt (0).pitch, 61);
}

TEST_F (NotePanelTest, APlainClickInSelectModeDeselectsAndPlacesThePlayHead)
{
    panel.createNote (0, 480, 60, {});
    selectAll();
    ASSERT_EQ (noteAt (0).state, MidiNote::selected);

    std::vector<double> clicks;
    panel.onClickAt = [&] (double x) { clicks.push_back (x); };
    // The x reaches onClickAt unconverted, as 777 pixels, and the same press collapses the
    // selection area to zero width.
    click (panel, { 777.0f, yOf (70) });

    EXPECT_EQ (noteAt (0).state, MidiNote::normal);
    ASSERT_EQ (clicks.size(), 1u);
    EXPECT_DOUBLE_EQ (clicks[0], 777.0);
    EXPECT_EQ (panel.selectedArea->getWidth(), 0);
}

TEST_F (NotePanelTest, TheRubberBandSelectsNotesWhollyInside)
{
    panel.createNote (0, 480, 60, {}); // inside
    panel.createNote (960, 1440, 64, {}); // inside, at the band's ends
    panel.createNote (1200, 1500, 62, {}); // ends after the band
    panel.createNote (480, 960, 65, {}); // above it
    panel.createNote (480, 960, 59, {}); // below it
    useMode (RollView::selectMode);

    // The band runs from the start of the press's cell (tick 100 in cell 0) to the end of the
    // pointer's cell (tick 1000 in cell 960, so 1440). firstPitch keeps the press's row even
    // though it is above the pointer's.
    drag (panel, { xOf (100), yOf (64) }, { { xOf (600), yOf (62) }, { xOf (1000), yOf (60) } });

    EXPECT_EQ (panel.selectedArea->startTick, 0);
    EXPECT_EQ (panel.selectedArea->endTick, 1440);
    EXPECT_EQ (panel.selectedArea->firstPitch, 64);
    EXPECT_EQ (panel.selectedArea->secondPitch, 60);

    // Notes 0 and 1 lie wholly within ticks 0 to 1440 and pitches 60 to 64. Note 2 runs on to
    // 1500, and pitches 65 and 59 fall outside the band.
    const int expected[] = { MidiNote::selected, MidiNote::selected, MidiNote::normal, MidiNote::normal, MidiNote::normal };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (noteAt (i).state, expected[i]) << i;

    // The band covers both rows whole and everything between.
    EXPECT_EQ (panel.selectedArea->getY(), (int) rowOfPitch (keyboard, 64).getStart());
    // The bottom is the top of row 64 plus the distance down to the end of row 60, so the band's
    // height covers all five rows.
    EXPECT_EQ (panel.selectedArea->getBottom(), (int) rowOfPitch (keyboard, 64).getStart() + (int) (rowOfPitch (keyboard, 60).getEnd() - rowOfPitch (keyboard, 64).getStart()));
}

TEST_F (NotePanelTest, APressJustBelowARowTopCountsAsTheRowAbove)
{
    useMode (RollView::selectMode);
    const auto top = rowOfPitch (keyboard, 60).getStart();

    // A press two pixels below row 60's top still picks the row above, 61; at three pixels it
    // picks 60.
    panel.mouseDown (mouseEventOn (panel, { xOf (100), top + 2.0f }));
    EXPECT_EQ (panel.selectedArea->firstPitch, 61);

    panel.mouseDown (mouseEventOn (panel, { xOf (100), top + 3.0f }));
    EXPECT_EQ (panel.selectedArea->firstPitch, 60);
}

TEST_F (NotePanelTest, MovingTheSelectionGoesByThePointersCells)
{
    struct Case
    {
        int pressTick, tickOffset;
    };

    // Each case moves the pointer 100 pixels, which is 500 ticks. From tick 100 in cell 0 the
    // pointer reaches tick 600 in cell 480, a 480-tick move. From tick 479 it reaches 979 in cell
    // 960, a 960-tick move.
    for (const auto& c : { Case { 100, 480 }, Case { 479, 960 } })
    {
        panel.setNotes (listOf<vocalNote> ({ { 960, 1440, {}, 60 }, { 1440, 1920, {}, 62 } }));
        selectAll();
        panel.selectedArea->startTick = 0;
        panel.selectedArea->endTick = 1920;
        panel.selectedArea->firstPitch = 60;
        panel.selectedArea->secondPitch = 62;
        panel.selectInsideArea();

        auto& area = *panel.selectedArea;
        // The press is given in the area's own coordinates, so the area's position is subtracted
        // from the panel position.
        const juce::Point<float> press (xOf (c.pressTick) - (float) area.getX(), yOf (61) - (float) area.getY());
        drag (area, press, { press + juce::Point<float> (100.0f, 0.0f) });

        EXPECT_EQ (noteAt (0).start, 960 + c.tickOffset) << c.pressTick;
        EXPECT_EQ (noteAt (1).start, 1440 + c.tickOffset) << c.pressTick;
        EXPECT_EQ (noteAt (1).pitch, 62) << c.pressTick;
    }
}

TEST_F (NotePanelTest, MovingTheSelectionUpThreeRows)
{
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 50 }, { 480, 960, {}, 70 } }));
    selectAll();
    auto& area = *panel.selectedArea;
    area.startTick = 0;
    area.endTick = 960;
    area.firstPitch = 50;
    area.secondPitch = 70;
    // placeFromRange sets the area's bounds from the tick and pitch range written just above, so
    // the drag starts from that placement.
    area.placeFromRange();

    const juce::Point<float> press (50.0f, yOf (55) - (float) area.getY());
    // Moving the pointer from row 55 to row 58 raises every selected note by three pitches,
    // whatever its own row.
    drag (area, press, { { 50.0f, yOf (58) - (float) area.getY() } });

    EXPECT_EQ (noteAt (0).pitch, 53);
    EXPECT_EQ (noteAt (1).pitch, 73);
}

TEST_F (NotePanelTest, ADragShowsTheMoveButAppliesItOnlyOnRelease)
{
    panel.setNotes (listOf<vocalNote> ({ { 960, 1440, {}, 60 } }));
    selectAll();
    // Lets the messages caused by the selection settle first, so they are not counted as changes.
    pumpMessagesFor (20);
    int changes = 0;
    panel.onNotesChanged = [&] { ++changes; };

    auto& area = *panel.selectedArea;
    area.startTick = 960;
    area.endTick = 1440;
    area.firstPitch = area.secondPitch = 60;
    area.placeFromRange();
    const auto before = noteAt (0).getBounds();
    const juce::Point<float> press (10.0f, 5.0f);

    // The press re-selects what lies inside, which is announced on its own.
    area.mouseDown (mouseEventOn (area, press));
    pumpMessagesFor (20);
    changes = 0;

    // Moving 200 pixels right is 1000 ticks, taking the pointer from tick 1010 in cell 960 to 2010
    // in cell 1920. The note is shown 960 ticks (192 pixels) later, but its start stays at 960
    // until release.
    area.mouseDrag (mouseEventOn (area, press + juce::Point<float> (200.0f, 0.0f), press, {}, true));
    EXPECT_EQ (noteAt (0).start, 960);
    EXPECT_EQ (noteAt (0).getX(), before.getX() + 192); // shown one bar later
    pumpMessagesFor (20);
    EXPECT_EQ (changes, 0);

    // Back to the press cell: nothing happens on release.
    area.mouseDrag (mouseEventOn (area, press, press, {}, true));
    area.mouseUp (mouseEventOn (area, press, press, {}, true));
    pumpMessagesFor (20);
    EXPECT_EQ (noteAt (0).start, 960);
    EXPECT_EQ (noteAt (0).getBounds(), before);
    EXPECT_EQ (changes, 0);

    // A real move is applied and announced once.
    area.mouseDown (mouseEventOn (area, press));
    pumpMessagesFor (20);
    changes = 0;
    area.mouseDrag (mouseEventOn (area, press + juce::Point<float> (200.0f, 0.0f), press, {}, true));
    area.mouseUp (mouseEventOn (area, press + juce::Point<float> (200.0f, 0.0f), press, {}, true));
    pumpMessagesFor (20);
    // The release moves the note by the 960 ticks that were shown during the drag, and
    // onNotesChanged fires once.
    EXPECT_EQ (noteAt (0).start, 1920);
    EXPECT_EQ (changes, 1);
}

TEST_F (NotePanelTest, SelectionMovesKeepEveryNoteInRange)
{
    panel.setNotes (listOf<vocalNote> ({ { 240, 480, {}, 120 }, { 960, 1440, {}, 125 } }));
    selectAll();
    view.setDivision (0);
    auto& area = *panel.selectedArea;
    area.startTick = 0;
    area.endTick = 1440;
    area.firstPitch = 120;
    area.secondPitch = 125;
    area.placeFromRange();

    // Far up and left: the whole selection stops where its first note reaches tick 0 and
    // its highest note pitch 127.
    const juce::Point<float> press (150.0f, yOf (122) - (float) area.getY());
    // The pointer goes 1000 pixels (5000 ticks) left and far above the area. The move is limited
    // to minus 240 ticks, taking note 0 from 240 to 0 and note 1 from 960 to 720, and to plus 2
    // pitches, taking 125 to 127.
    drag (area, press, { { press.x - 1000.0f, -500.0f } });

    EXPECT_EQ (noteAt (0).start, 0);
    EXPECT_EQ (noteAt (1).start, 720);
    EXPECT_EQ (noteAt (0).pitch, 122);
    EXPECT_EQ (noteAt (1).pitch, 127);
}

TEST_F (NotePanelTest, BackspaceDeletesTheSelectedNotes)
{
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));
    // Records how many pooled components are idle, so deletion can be shown to return them.
    const auto pooled = panel.getPool().available();
    // Ticks 0 to 960 take in the first two notes only; the third ends at 1440.
    panel.noteBox.selectInRange (0, 960, 0, 127);
    auto deleted = panel.noteBox.notes[0];

    // Not for us: modified Backspace.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::shiftModifier, 0), &panel));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::ctrlModifier, 0), &panel));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::altModifier, 0), &panel));
    EXPECT_EQ (panel.noteBox.notes.size(), 3u);

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), &panel));

    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    EXPECT_EQ (noteAt (0).start, 960);
    EXPECT_FALSE (deleted->isVisible());
    EXPECT_EQ (deleted->state, MidiNote::normal);
    // The two deleted components go back to the pool hidden and unselected.
    EXPECT_EQ (panel.getPool().available(), pooled + 2);
    EXPECT_EQ (panel.selectedArea->getWidth(), 0);

    // Nothing selected: used, nothing happens.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), &panel));
    EXPECT_EQ (panel.noteBox.notes.size(), 1u);

    // Forward delete deletes too.
    panel.noteBox.selectInRange (0, 2000, 0, 127);
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &panel));
    EXPECT_TRUE (panel.noteBox.notes.empty());
}

TEST_F (NotePanelTest, NotesFollowTheKeyboardAndTheScroll)
{
    panel.setNotes (listOf<vocalNote> ({ { 960, 1440, {}, 60 } }));
    const auto before = noteAt (0).getBounds();

    keyboard.setLowestVisibleKey (55);
    // The keyboard change is delivered by calling the listener callback directly, so no message
    // pump is needed.
    panel.changeListenerCallback (&keyboard);
    EXPECT_EQ (noteAt (0).getY(), (int) std::floor (rowOfPitch (keyboard, 60).getStart()));
    EXPECT_NE (noteAt (0).getY(), before.getY());

    // Scrolling 480 ticks later while keeping an 8000-tick window moves each note 96 pixels left
    // once updateLayout runs.
    view.visibleStart = 480;
    view.visibleEnd = view.visibleStart + 8000;
    panel.updateLayout();
    EXPECT_EQ (noteAt (0).getX(), before.getX() - 96);
}

TEST_F (NotePanelTest, ReplacingTheNotesBringsThemBackUnselectedWithTheLyricsWords)
{
    document.setLyrics (utf8 ("天空"));
    panel.setNotes (listOf<vocalNote> ({ { 480, 960, utf8 ("x"), 60 }, { 0, 480, utf8 ("y"), 62 } }));
    panel.noteBox.selectInRange (0, 2000, 0, 127);

    // Feeds the panel's own records back in. Afterwards the note at tick 0 comes first, takes the
    // first lyric character, and both notes are unselected.
    panel.setNotes (panel.noteBox.allNotes());

    ASSERT_EQ (panel.noteBox.notes.size(), 2u);
    EXPECT_EQ (noteAt (0).start, 0);
    EXPECT_EQ (noteAt (0).word, utf8 ("天"));
    EXPECT_EQ (noteAt (1).word, utf8 ("空"));
    EXPECT_EQ (noteAt (0).state, MidiNote::normal);
    EXPECT_EQ (noteAt (1).state, MidiNote::normal);
}

TEST_F (NotePanelTest, TheBlockerSwallowsEveryKey)
{
    // The blocker takes Backspace, returns true and writes exactly one log line.
    const auto lines = loggedBy ([&] { EXPECT_TRUE (panel.blocker.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), &panel.blocker)); });

    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("blocker key press: "));
    EXPECT_TRUE (panel.blocker.getWantsKeyboardFocus());
}

TEST_F (NotePanelTest, WritesASnapshotOfARollWithNotes)
{
    // As the main view does at start, so the words show.
    DefaultTypeface::apply (juce::LookAndFeel::getDefaultLookAndFeel());
    document.setLyrics (utf8 ("天空好藍我們一起唱"));
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1920, {}, 64 }, { 1920, 2400, {}, 65 }, { 2400, 2880, {}, 67 }, { 2880, 3840, {}, 69 }, { 3840, 4320, {}, 67 }, { 4320, 4800, {}, 64 }, { 4800, 5760, {}, 62 } }));
    useMode (RollView::selectMode);
    // The band covers ticks 1920 to 3840 and pitches 64 to 70, which wholly holds notes 3, 4 and
    // 5. Note 2 starts at 960, so it stays unselected.
    panel.selectedArea->startTick = 1920;
    panel.selectedArea->endTick = 3840;
    panel.selectedArea->firstPitch = 64;
    panel.selectedArea->secondPitch = 70;
    panel.selectInsideArea();

    StateController state;
    state.set (StateController::loaded);
    // A separate roll background in the loaded state is painted under the panel, so the image
    // shows rows and lines as well as notes.
    RollPanel background (view, state);
    background.setSize (panel.getWidth(), panel.getHeight());

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff2b2825));
        background.paintEntireComponent (g, true);
        panel.paintEntireComponent (g, true);
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    folder.createDirectory();
    const auto file = folder.getChildFile ("roll-notes.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    // The selected notes are blue, the others orange.
    const auto centre = [&] (int i) { return noteAt ((size_t) i).getBounds().getCentre(); };
    // Note 0 lies outside the band and note 3 inside it.
    EXPECT_EQ (image.getPixelAt (centre (0).x - 20, centre (0).y), juce::Colour (MidiNote::normalColour));
    EXPECT_EQ (image.getPixelAt (centre (3).x - 20, centre (3).y), juce::Colour (MidiNote::selectedColour));
}

TEST_F (NotePanelTest, PitchesOutsideTheKeyboardAreBroughtInAndStillMoveAsOne)
{
    // Out-of-range pitches are clamped on load: 200 becomes 127 and -5 becomes 0.
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 200 }, { 480, 960, {}, -5 } }));
    EXPECT_EQ (noteAt (0).pitch, 127);
    EXPECT_EQ (noteAt (1).pitch, 0);

    // With the selection spanning the whole keyboard, no pitch move fits; a time move does.
    selectAll();
    // The selection already reaches pitches 0 and 127, so the 3-row part of the move is cut to 0
    // while the 480-tick part is kept.
    EXPECT_EQ (panel.selectedArea->limitMove (480, 3), std::make_pair (480, 0));
}

TEST_F (NotePanelTest, ANewNoteComesInFrontOfTheNotesBeforeIt)
{
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    // Both go back to the pool, in an order that hands out the older component first.
    panel.setNotes ({});
    // The one-note set takes a pooled component and createNote takes another. The newest note must
    // be the panel's last child, which is painted above the rest.
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 64 } }));
    panel.createNote (0, 480, 64, {});

    auto& newest = *panel.noteBox.notes.back();
    EXPECT_EQ (panel.getIndexOfChildComponent (&newest), panel.getNumChildComponents() - 1);
}
