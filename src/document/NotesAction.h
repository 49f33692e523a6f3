#pragma once

#include "NoteChange.h"

#include <juce_data_structures/juce_data_structures.h>
#include <vector>

// One undo step of note edits: the notes named in the changes are put as they stand
// after it (perform) or before it (undo). Only the notes touched are kept, so a step of
// a large score costs as much as the notes it moved.
class NotesAction : public juce::UndoableAction
{
public:
    // Puts the notes as the changes say, `forward` for their after side.
    using Apply = std::function<void (const std::vector<NoteChange>&, bool forward)>;

    NotesAction (Apply apply, std::vector<NoteChange> changes);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    Apply apply;
    std::vector<NoteChange> changes;
};
