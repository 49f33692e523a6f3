#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class NotePanel;

// A small text box over a note, opened by a double-click, to change its word where it
// stands in the lyrics: Enter or a click elsewhere puts it in as one undo step, Escape
// leaves the lyrics as they were. Several characters fill the notes that follow.
class NoteWordEditor : public juce::TextEditor
{
public:
    explicit NoteWordEditor (NotePanel& panel);

    // Opens over the note with this id, its word selected.
    void open (int id);

    // The note being edited, 0 when closed.
    int editing() const { return noteId; }

    // Puts the typed words in place of the note's and closes.
    void commit();

    // Closes and changes nothing.
    void cancel();

private:
    void close();

    NotePanel& panel;
    int noteId = 0;
};
