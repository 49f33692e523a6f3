/*
 * Turns the roll's gestures, keys and owner requests into edits on the song document's history.
 * Each method that makes a step calls beginStep before it edits, so everything up to the next step
 * is undone together. record rebuilds each move from the note the document keeps, then sends the
 * changes through the operations' overlap trimming. Keys are looked up in a fixed table that maps
 * them to the clipboard, selection, undo and nudge methods. Those methods act on the panel's
 * selected ids and reselect whatever ids the operations hand back.
 */
#include "NoteEdits.h"

#include "document/SongDocument.h"
#include "Keyboard.h"
#include "NotePanel.h"
#include "score/Diagnostics.h"

NoteEdits::NoteEdits (NotePanel& notePanel, SongDocument& songDocument)
    : document (songDocument)
    , panel (notePanel)
{
}

void NoteEdits::beginStep() { document.beginStep(); }

void NoteEdits::perform (std::unique_ptr<juce::UndoableAction> action) { document.perform (std::move (action)); }

void NoteEdits::record (std::vector<NoteChange> changes)
{
    // The roll's notes know their place only: a moved note's other keys (its reading, its
    // expression) go along from the song.
    for (auto& change : changes)
    {
        const auto kept = document.notes().find (change.id);

        // Only a move of a note the document still holds is rebuilt; a change that makes a note
        // (no before) or removes one (no after) goes in as given.
        if (kept != document.notes().end() && change.before.has_value() && change.after.has_value())
        {
            // after is rebuilt from kept->second before before is overwritten with the same
            // record, so undo restores the document's full note and not the roll's place-only
            // copy.
            change.after = SongDocument::moved (kept->second, change.after->start, change.after->end, change.after->pitch);
            change.before = kept->second;
        }
    }

    // Overlaps are trimmed here only; settingsStep hands its changes to the document untrimmed.
    document.edit (operations.withOverlapsTrimmed (std::move (changes)));
}

std::unique_ptr<juce::UndoableAction> NoteEdits::actionFor (std::vector<NoteChange> changes) { return document.actionFor (std::move (changes)); }

void NoteEdits::recordStep (std::vector<NoteChange> changes)
{
    beginStep();
    record (std::move (changes));
}

void NoteEdits::settingsStep (std::vector<NoteChange> changes)
{
    beginStep();
    // This path neither rebuilds from the kept note nor trims overlaps, because these changes
    // carry the note settings that are meant to be stored.
    document.edit (std::move (changes));
}

bool NoteEdits::undo() { return document.undo(); }

bool NoteEdits::redo() { return document.redo(); }

void NoteEdits::forget() { document.forgetHistory(); }

bool NoteEdits::keyPressed (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    // The first entry equal to the key wins, and modifiers are part of the match: Ctrl+Z undoes
    // and Ctrl+Shift+Z redoes. Paste goes to tick 0 when the panel has no playheadTick callback.
    const std::pair<K, std::function<void()>> keys[] = {
        { K (K::backspaceKey), [this] { deleteSelected(); } },
        { K (K::deleteKey), [this] { deleteSelected(); } },
        { K ('a', ctrl, 0), [this] { selectAll(); } },
        { K ('c', ctrl, 0), [this] { copy(); } },
        { K ('x', ctrl, 0), [this] { cut(); } },
        { K ('v', ctrl, 0), [this] { paste (panel.playheadTick ? panel.playheadTick() : 0); } },
        { K ('d', ctrl, 0), [this] { duplicate(); } },
        { K ('z', ctrl, 0), [this] { undo(); } },
        { K ('z', ctrl | shift, 0), [this] { redo(); } },
        { K ('y', ctrl, 0), [this] { redo(); } },
        { K (K::upKey), [this] { nudge (0, 1); } },
        { K (K::downKey), [this] { nudge (0, -1); } },
        { K (K::upKey, shift, 0), [this] { nudge (0, 12); } },
        { K (K::downKey, shift, 0), [this] { nudge (0, -12); } },
        { K (K::leftKey), [this] { nudge (-1, 0); } },
        { K (K::rightKey), [this] { nudge (1, 0); } },
    };

    for (const auto& [press, action] : keys)
    {
        if (key == press)
        {
            action();
            return true;
        }
    }

    return false;
}

void NoteEdits::deleteSelected()
{
    // When remove reports that nothing was done, the rubber band stays where it is.
    if (! operations.remove (panel.selectedIds()))
        return;

    // The band shrinks to the single point at x 0 and y 0, so selectInsideArea in select mode
    // picks at most what lies there.
    auto& area = *panel.selectedArea;
    area.startTick = area.endTick = panel.tickAtX (0);
    area.firstPitch = area.secondPitch = YtoPitch (panel.keyboard, 0);
    panel.selectInsideArea();
}

void NoteEdits::selectAll()
{
    std::vector<int> ids;

    for (const auto& note : panel.noteBox.notes)
        ids.push_back (note->id);

    panel.selectOnly (ids);
}

void NoteEdits::copy()
{
    const auto ids = panel.selectedIds();

    if (ids.empty())
        return;

    operations.copy (ids);
    Diagnostics::write ("copied notes: " + juce::String ((int) ids.size()));
}

void NoteEdits::cut()
{
    // Copying comes first, while the selected notes still exist to be copied.
    copy();
    deleteSelected();
}

void NoteEdits::paste (int atTick)
{
    if (const auto ids = operations.paste (atTick); ! ids.empty())
        panel.selectOnly (ids);
}

void NoteEdits::duplicate()
{
    // The step is looked up per tick, so the copy lands on the grid that applies where it is
    // placed.
    if (const auto ids = operations.duplicate (panel.selectedIds(), [this] (int tick) { return panel.gridStepAt (tick); }); ! ids.empty())
        panel.selectOnly (ids);
}

void NoteEdits::nudge (int steps, int semitones)
{
    // nudge returns the offsets it actually applied, which may be narrowed. When both are 0,
    // nothing moved, so the band stays put and no note is sounded.
    const auto [ticks, pitches] = operations.nudge (panel.selectedIds(), steps, semitones, [this] (int tick) { return panel.gridStepAt (tick); });

    if (ticks != 0 || pitches != 0)
    {
        panel.moveArea (ticks, pitches);

        // The lowest note moved is heard where it went.
        if (const auto moved = panel.selectedNotes(); ! moved.empty())
            panel.noteBox.pitchTouched ((*std::min_element (moved.begin(), moved.end(), [] (const auto& a, const auto& b) { return a->pitch < b->pitch; }))->pitch);
    }
}
