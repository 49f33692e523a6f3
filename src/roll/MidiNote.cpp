/*
 * Turns mouse gestures on one note into edits. Hovering sets a cursor, and mouseDrag reads that
 * cursor to choose whether a drag moves the left edge, the right edge or the whole note. mouseDown
 * stores the start, end and pitch at press time. mouseDrag changes the live fields and places the
 * note again. mouseUp compares the result with the press values and hands the updater either a
 * plain update or one NoteChange holding the before and after records. A right-click sets
 * menuPress, so the drag and release that follow it change nothing.
 */
#include "MidiNote.h"

#include "Keyboard.h"

#include <utility>

MidiNote::MidiNote (RollView& v, NoteBoxUpdater& u)
    : BasePanel (v)
    , updater (&u)
{
}

MidiNote::~MidiNote() = default;

// With edgeWidth 10 and a width of 100, x below 10 grabs the left edge, x above 90 grabs the right
// edge, and anything between moves the note.
void MidiNote::mouseMove (const juce::MouseEvent& e)
{
    // The cursor chosen here decides what the next drag does.
    if (e.position.x < edgeWidth)
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (e.position.x > (float) getWidth() - edgeWidth)
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MidiNote::mouseEnter (const juce::MouseEvent&) {}

void MidiNote::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void MidiNote::mouseDown (const juce::MouseEvent& e)
{
    // A right-click selects the note and asks for its menu; it moves nothing.
    menuPress = e.mods.isPopupMenu();

    if (menuPress)
    {
        updater->selectInRange (start, end, pitch, pitch);
        updater->menuRequested (id);
        return;
    }

    // These press values are the base for whole-note moves and become the "before" record in
    // mouseUp.
    startAtPress = start;
    endAtPress = end;
    pitchAtPress = pitch;
    updater->selectInRange (start, end, pitch, pitch);
}

void MidiNote::mouseDrag (const juce::MouseEvent& e)
{
    const auto drag = dragPositionOnParent (e, view.division());

    if (! drag || menuPress)
        return;

    const auto& cell = drag->cell;
    // JUCE sends no mouseMove while a button is down, so the cursor set before the press holds for
    // the whole drag.
    const auto cursorInForce = getMouseCursor();

    if (cursorInForce == juce::MouseCursor::LeftEdgeResizeCursor)
    {
        // The left edge stops at the start of the score.
        const auto newStart = juce::jmax (0, cell.start);

        // A left edge at or past the end would give a length of zero or less, so that drag step is
        // ignored.
        if (newStart >= end)
            return;

        start = newStart;
    }
    else if (cursorInForce == juce::MouseCursor::RightEdgeResizeCursor)
    {
        // The same rule applies to the right edge: it must stay after the start.
        if (start >= cell.end)
            return;

        end = cell.end;
    }
    else
    {
        const auto newPitch = YtoPitch (keyboard, drag->pointer.y);

        // A note is never moved to before the start of the score.
        const auto delta = juce::jmax (cell.start - drag->pressCellStart, -startAtPress);
        const auto newStart = startAtPress + delta;

        // Pointer moves within the same cell and row cause no repositioning.
        if (newPitch == pitch && newStart == start)
            return;

        // The pitch is sounded only when the note enters a new row, not on every drag step.
        if (newPitch != pitch)
            updater->pitchTouched (newPitch);

        pitch = newPitch;
        start = newStart;
        end = endAtPress + delta;
    }

    reposition();
}

void MidiNote::mouseUp (const juce::MouseEvent& e)
{
    // std::exchange tests menuPress and also clears it for the next press. A release less than a
    // pixel from the press is a click, which reports nothing.
    if (std::exchange (menuPress, false) || (int) e.position.getDistanceFrom (e.mouseDownPosition) < 1)
        return;

    // A drag that ends where it began is no edit.
    if (start == startAtPress && end == endAtPress && pitch == pitchAtPress)
        updater->update();
    else
        updater->edited ({ NoteChange { id, vocalNote { startAtPress, endAtPress, {}, pitchAtPress }, toRecord() } });
}

void MidiNote::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Locked notes never open word editing. A right double-click is left to the menu.
    if (state != locked && ! e.mods.isPopupMenu())
        updater->wordEditRequested (id);
}

void MidiNote::paint (juce::Graphics& g)
{
    // Selection wins over locked, locked over unsingable, and unsingable over normal.
    const juce::Colour fill (state == selected                      ? selectedColour
                             : state == locked                      ? lockedColour
                             : ! keyboard.singable.contains (pitch) ? unsingableColour
                                                                    : normalColour);
    g.fillAll (fill);

    // Two notes of one pitch side by side read as two; notes sung over each other stand out.
    g.setColour (overlapping ? juce::Colour (overlapColour) : fill.darker (0.8f));
    g.drawRect (getLocalBounds(), overlapping ? 2 : 1);

    g.setColour (juce::Colours::white);
    g.drawText (word, getLocalBounds(), juce::Justification::centred, true);
}

juce::Rectangle<int> MidiNote::boundsFor (int startTick, int endTick, int notePitch) const
{
    const auto row = rowOfPitch (keyboard, notePitch);
    const auto left = xAtTick (startTick);
    // The row's height comes from the keyboard and the horizontal span from xAtTick. Rounding
    // outward to whole pixels keeps fractional edges from being cut off.
    return juce::Rectangle<double> (left, row.getStart(), xAtTick (endTick) - left, row.getLength()).getSmallestIntegerContainer();
}

void MidiNote::reposition() { setBounds (boundsFor (start, end, pitch)); }
