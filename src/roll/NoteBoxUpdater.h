#pragma once

#include "document/NoteChange.h"

#include <vector>

// What a note asks of the collection that holds it.
class NoteBoxUpdater
{
public:
    // Re-sorts the notes, gives them their words and announces the change.
    virtual void update() {}

    // Notes were edited by a gesture and stand as `after` says: one step to undo.
    virtual void edited (std::vector<NoteChange>) { update(); }

    // Selects exactly the notes lying wholly inside the ticks and pitches given.
    virtual void selectInRange (int /*fromTick*/, int /*toTick*/, int /*lowPitch*/, int /*highPitch*/) {}

    // Takes the selected notes out of the collection.
    virtual void removeSelected() {}

    // The note with this id was right-clicked: its menu is wanted.
    virtual void menuRequested (int /*id*/) {}

    // The note with this id was double-clicked: its word is to be edited.
    virtual void wordEditRequested (int /*id*/) {}

    // A note was drawn at, moved to or nudged onto this pitch: it may be heard.
    virtual void pitchTouched (int /*pitch*/) {}

protected:
    ~NoteBoxUpdater() = default;
};
