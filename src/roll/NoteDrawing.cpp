/*
 * Draws new notes on the panel. press picks a pitch row and a grid span, drag stretches the span,
 * release records one NoteChange that creates the note as an undo step, and paint shows the
 * pending note translucent. A press on an existing note at that pitch selects it instead and draws
 * nothing. On a roll with no score (ticksPerBeat not positive) press draws nothing, and release
 * asks onEmptyScore for a song before recording.
 */
#include "NoteDrawing.h"

#include "Keyboard.h"
#include "NotePanel.h"
#include "score/Diagnostics.h"

NoteDrawing::NoteDrawing (NotePanel& notePanel)
    : panel (notePanel)
{
}

Bars::GridCell NoteDrawing::spanOf (const juce::MouseEvent& e) const
{
    const auto division = panel.view.division();
    const auto pressed = panel.gridCell (panel.tickAtX (e.mouseDownPosition.x), division);
    const auto current = panel.gridCell (panel.tickAtX (e.position.x), division);
    // The span covers both the pressed and the current cell in either order, with the start
    // clamped at 0. For example, pressing in 480–960 and dragging to 0–480 gives 0–960.
    Bars::GridCell span { juce::jmax (0, juce::jmin (pressed.start, current.start)), juce::jmax (pressed.end, current.end) };

    if (span.end <= span.start)
    {
        const auto* meter = panel.timeSignatureInForce (span.start);
        const auto beat = meter != nullptr ? panel.beatTicks (*meter) : 0;
        // A span with no length gets one beat of the meter in force, or else ticksPerBeat, and is
        // never shorter than 1 tick.
        span.end = span.start + (beat > 0 ? beat : juce::jmax (1, panel.score.ticksPerBeat));
    }

    return span;
}

int NoteDrawing::noteUnder (int pitch, Bars::GridCell span) const
{
    for (const auto& note : panel.noteBox.notes)
        if (note->pitch == pitch && note->start < span.end && span.start < juce::jmax (note->end, note->start + 1))
            return note->id;

    // 0 means no note at that pitch overlaps the span.
    return 0;
}

void NoteDrawing::press (const juce::MouseEvent& e)
{
    // A press on a note's place picks that note rather than drawing a second one on it.
    drawing.reset();

    if (panel.score.ticksPerBeat <= 0)
        return;

    const auto pitch = YtoPitch (panel.keyboard, e.position.y);
    const auto span = spanOf (e);

    if (const auto id = noteUnder (pitch, span); id != 0)
        panel.selectOnly ({ id });
    else
    {
        drawing = vocalNote { span.start, span.end, {}, pitch };
        panel.noteBox.pitchTouched (pitch);
    }

    panel.repaint();
}

void NoteDrawing::drag (const juce::MouseEvent& e)
{
    if (! drawing.has_value())
        return;

    const auto span = spanOf (e);
    drawing->start = span.start;
    drawing->end = span.end;
    panel.repaint();
}

void NoteDrawing::release (const juce::MouseEvent& e)
{
    // The first note drawn on an empty roll starts a song to draw it on, in the same step.
    const auto wasEmpty = panel.score.ticksPerBeat <= 0;
    const auto wasDrawing = std::exchange (drawing, std::nullopt).has_value();
    panel.repaint();

    // Without a pending note, and with a score already present, the release is a plain click that
    // records nothing.
    if (! wasEmpty && ! wasDrawing)
        return;

    auto& edits = panel.edits;
    edits.beginStep();

    if (wasEmpty && ! (panel.onEmptyScore && panel.onEmptyScore()))
        return;

    // The pitch comes from the press, not the release, so a vertical drag keeps the note's row.
    const auto pitch = YtoPitch (panel.keyboard, e.mouseDownPosition.y);
    const auto cell = spanOf (e);

    // A press on an empty roll had no song to draw in yet: the note is heard now.
    if (wasEmpty)
        panel.noteBox.pitchTouched (pitch);

    // The note gets a fresh id from the document. An empty before-state marks the change as a
    // creation.
    edits.record ({ NoteChange { edits.document.newId(), std::nullopt, vocalNote { cell.start, cell.end, {}, pitch } } });
    Diagnostics::write ("create note => pitch:" + juce::String (pitch) + ", startTick:" + juce::String (cell.start) + ", endTick:" + juce::String (cell.end));
}

void NoteDrawing::paint (juce::Graphics& g) const
{
    if (! drawing.has_value())
        return;

    const auto row = rowOfPitch (panel.keyboard, drawing->pitch);
    const auto left = panel.xAtTick (drawing->start);
    const juce::Rectangle<float> area ((float) left, row.getStart(), (float) (panel.xAtTick (drawing->end) - left), row.getLength());
    g.setColour (juce::Colour (MidiNote::normalColour).withAlpha (0.6f));
    g.fillRect (area);
    g.setColour (juce::Colours::white);
    g.drawRect (area, 1.0f);
}
