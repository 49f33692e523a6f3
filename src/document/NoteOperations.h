#pragma once

#include "SongDocument.h"

#include <functional>
#include <vector>

// The note edits that keys make, on the document's notes named by id, each as one undo
// step: delete, copy, cut, paste, duplicate and nudge. The views say which notes are
// chosen and how long a grid step is; nothing here needs a window.
class NoteOperations
{
public:
    explicit NoteOperations (SongDocument& document);

    // Removes the notes; false when there were none.
    bool remove (const std::vector<int>& ids);

    // Keeps the notes' places relative to the earliest, at tick 0, and their pitches.
    void copy (const std::vector<int>& ids);
    bool cut (const std::vector<int>& ids);
    bool hasCopied() const { return ! clipboard.empty(); }

    // The copied notes from a tick on (0 at the least); the new notes' ids.
    std::vector<int> paste (int atTick);

    // A copy of the notes right after the last one's end (a grid step on, for notes of no
    // length); the copies' ids.
    std::vector<int> duplicate (const std::vector<int>& ids, const std::function<int (int tick)>& gridStepAt);

    // Offsets narrowed so every one of the notes stays at pitches 0..127 and ticks of 0 or
    // more, keeping their places relative to each other.
    std::pair<int, int> limitMove (const std::vector<int>& ids, int ticks, int semitones) const;

    // Moves the notes by grid steps (from the earliest) and semitones, as far as the
    // limits let them; the move made, (0, 0) for none.
    std::pair<int, int> nudge (const std::vector<int>& ids, int steps, int semitones, const std::function<int (int tick)>& gridStepAt);

    // The changes, and the notes the changed ones now run into trimmed in the same step:
    // where a changed note and another share time, the earlier ends where the later
    // starts. Notes that start together stay overlapping, to be shown as such.
    std::vector<NoteChange> withOverlapsTrimmed (std::vector<NoteChange> changes) const;

private:
    static vocalNote copyAt (const vocalNote& note, int start);
    std::vector<const vocalNote*> notesOf (const std::vector<int>& ids) const;
    std::vector<int> add (const std::vector<vocalNote>& notes);

    SongDocument& document;

    // The copied notes, the earliest at tick 0.
    std::vector<vocalNote> clipboard;
};
