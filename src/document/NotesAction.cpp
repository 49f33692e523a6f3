/*
 * Holds one step's note changes and hands them to the apply callback: forward to perform, backward
 * to undo.
 */
#include "NotesAction.h"

NotesAction::NotesAction (Apply applyChanges, std::vector<NoteChange> noteChanges)
    : apply (std::move (applyChanges))
    , changes (std::move (noteChanges))
{
}

bool NotesAction::perform()
{
    apply (changes, true);
    return true;
}

bool NotesAction::undo()
{
    apply (changes, false);
    return true;
}

// One unit more than the changes, so an empty step still counts.
int NotesAction::getSizeInUnits() { return 1 + (int) changes.size(); }
