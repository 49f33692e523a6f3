#pragma once

#include "document/NoteChange.h"
#include "document/NoteOperations.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

class NotePanel;
class SongDocument;

// The roll's editing keys and note clipboard; gestures, keys and the owner's score-wide
// changes become steps of the document's history through here.
class NoteEdits
{
public:
    NoteEdits (NotePanel& panel, SongDocument& document);

    // Starts a new undo step: what is performed until the next one is undone at once.
    void beginStep();

    // Performs an edit as part of the step under way.
    void perform (std::unique_ptr<juce::UndoableAction> action);

    // The notes change as `changes` say (their after side), as part of the step under way.
    void record (std::vector<NoteChange> changes);

    // The action record() performs, for the owner to combine with its own.
    std::unique_ptr<juce::UndoableAction> actionFor (std::vector<NoteChange> changes);

    // record() as a step of its own.
    void recordStep (std::vector<NoteChange> changes);

    // A step of its own that changes the notes' own settings, not their places: the
    // changes go in as they are.
    void settingsStep (std::vector<NoteChange> changes);

    bool undo();
    bool redo();

    // Forgets every step: the notes they name are gone.
    void forget();

    // The editing keys: Backspace and Delete, Ctrl+A, C, X, V, D, Z, Shift+Z and Y, the
    // arrows with or without Shift. False for any other key.
    bool keyPressed (const juce::KeyPress& key);

    void deleteSelected();
    void selectAll();
    void copy();
    void cut();

    // The copied notes at a tick, keeping their distances and pitches; they become the selection.
    void paste (int atTick);

    // A copy of the selection right after its end; it becomes the selection.
    void duplicate();

    // Moves the selection by grid steps (beats with the grid off) and semitones, within
    // the limits a drag has.
    void nudge (int steps, int semitones);

    SongDocument& document;
    NoteOperations operations { document };

private:
    NotePanel& panel;
};
