#pragma once

#include "Bars.h"
#include "score/vocalNote.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

class NotePanel;

// Draw mode's gesture on the note surface: a press starts a note at its grid cell (or
// picks the note already there), a drag stretches it over whole grid steps and shows it,
// the release makes it as one undo step. A plain click makes one grid step, or one beat
// with the grid off.
class NoteDrawing
{
public:
    explicit NoteDrawing (NotePanel& panel);

    void press (const juce::MouseEvent& e);
    void drag (const juce::MouseEvent& e);
    void release (const juce::MouseEvent& e);

    // The note being drawn, under the other notes.
    void paint (juce::Graphics& g) const;

private:
    // The ticks a press and the pointer now span.
    Bars::GridCell spanOf (const juce::MouseEvent& e) const;

    // The note at this pitch that the ticks touch, or 0.
    int noteUnder (int pitch, Bars::GridCell span) const;

    NotePanel& panel;
    std::optional<vocalNote> drawing;
};
