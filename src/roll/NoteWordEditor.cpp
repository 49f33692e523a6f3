/*
 * Retypes one note's lyric word in a box laid over that note. open finds the note by id, sizes the
 * box around it and shows its word. Return or lost focus commits, and Escape cancels; both end in
 * close, which clears noteId and hands focus back to the panel. commit looks the note up again and
 * passes its index in the note list to replaceWords.
 */
#include "NoteWordEditor.h"

#include "NotePanel.h"
#include "score/LyricRules.h"

NoteWordEditor::NoteWordEditor (NotePanel& notePanel)
    : panel (notePanel)
{
    setMultiLine (false);
    setJustification (juce::Justification::centred);
    setFont (juce::Font (15.0f));
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    setColour (juce::TextEditor::textColourId, juce::Colours::black);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffffd23f));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffd23f));
    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { cancel(); };
    onFocusLost = [this] { commit(); };
    setVisible (false);
}

void NoteWordEditor::open (int id)
{
    const auto& notes = panel.noteBox.notes;
    const auto found = std::find_if (notes.begin(), notes.end(), [id] (const auto& note) { return note->id == id; });

    if (found == notes.end())
        return;

    noteId = id;
    const auto bounds = (*found)->getBounds();
    // Wide enough for a few characters, however short the note.
    setBounds (bounds.withSizeKeepingCentre (juce::jmax (bounds.getWidth(), 72), juce::jmax (bounds.getHeight() + 8, 24)));
    setText ((*found)->word, false);
    setVisible (true);
    toFront (true);
    selectAll();
}

void NoteWordEditor::commit()
{
    // close clears noteId before hiding the box, so a second commit reaching this point (for
    // example from the focus loss that hiding causes) returns at once.
    if (noteId == 0)
        return;

    const auto& notes = panel.noteBox.notes;
    const auto found = std::find_if (notes.begin(), notes.end(), [this] (const auto& note) { return note->id == noteId; });
    const auto typed = getText().trim();
    close();

    if (found == notes.end())
        return;

    // An emptied box leaves the note without a word and every other word where it was.
    auto words = splitLyrics (typed);

    // An emptied entry becomes one empty word, so only this note's word is cleared instead of
    // nothing being replaced.
    if (typed.isEmpty())
        words.add ({});

    if (words.isEmpty())
        return;

    auto& document = panel.edits.document;
    // The note's index in the list, not its id, picks which word of the lyrics is replaced.
    document.editLyrics (replaceWords (document.lyrics(), (int) std::distance (notes.begin(), found), words));
}

void NoteWordEditor::cancel() { close(); }

void NoteWordEditor::close()
{
    noteId = 0;
    setVisible (false);

    // The keys go back to the notes.
    if (panel.isShowing())
        panel.grabKeyboardFocus();
}
