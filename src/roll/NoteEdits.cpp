#include "NoteEdits.h"

#include "document/SongDocument.h"
#include "Keyboard.h"
#include "NotePanel.h"
#include "score/Diagnostics.h"

namespace
{
template <typename Notes>
int earliestStartOf (const Notes& notes)
{
    auto first = std::numeric_limits<int>::max();

    for (const auto& note : notes)
        first = juce::jmin (first, note->start);

    return first;
}
} // namespace

NoteEdits::NoteEdits (NotePanel& notePanel, SongDocument& songDocument)
    : document (songDocument)
    , panel (notePanel)
{
}

void NoteEdits::beginStep() { document.beginStep(); }

void NoteEdits::perform (std::unique_ptr<juce::UndoableAction> action) { document.perform (std::move (action)); }

void NoteEdits::record (std::vector<NoteChange> changes) { document.edit (std::move (changes)); }

std::unique_ptr<juce::UndoableAction> NoteEdits::actionFor (std::vector<NoteChange> changes) { return document.actionFor (std::move (changes)); }

void NoteEdits::recordStep (std::vector<NoteChange> changes)
{
    beginStep();
    record (std::move (changes));
}

bool NoteEdits::undo() { return document.undo(); }

bool NoteEdits::redo() { return document.redo(); }

void NoteEdits::forget() { document.forgetHistory(); }

bool NoteEdits::keyPressed (const juce::KeyPress& key)
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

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
    std::vector<NoteChange> changes;

    for (const auto& note : panel.selectedNotes())
        changes.push_back ({ note->id, note->toRecord(), std::nullopt });

    if (changes.empty())
        return;

    recordStep (std::move (changes));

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
    const auto chosen = panel.selectedNotes();

    if (chosen.empty())
        return;

    const auto first = earliestStartOf (chosen);

    clipboard.clear();

    for (const auto& note : chosen)
        clipboard.push_back ({ note->start - first, note->end - first, {}, note->pitch });

    Diagnostics::write ("copied notes: " + juce::String ((int) clipboard.size()));
}

void NoteEdits::cut()
{
    copy();
    deleteSelected();
}

void NoteEdits::paste (int atTick)
{
    std::vector<vocalNote> placed;

    for (const auto& note : clipboard)
        placed.push_back ({ note.start + juce::jmax (0, atTick), note.end + juce::jmax (0, atTick), {}, note.pitch });

    addAsSelection (placed);
}

void NoteEdits::duplicate()
{
    const auto chosen = panel.selectedNotes();

    if (chosen.empty())
        return;

    auto first = std::numeric_limits<int>::max(), last = 0;

    for (const auto& note : chosen)
    {
        first = juce::jmin (first, note->start);
        last = juce::jmax (last, note->end);
    }

    // A selection of zero-length notes still moves on by a grid step.
    const auto offset = last > first ? last - first : panel.gridStepAt (first);
    std::vector<vocalNote> copies;

    for (const auto& note : chosen)
        copies.push_back ({ note->start + offset, note->end + offset, {}, note->pitch });

    addAsSelection (copies);
}

void NoteEdits::addAsSelection (const std::vector<vocalNote>& notes)
{
    if (notes.empty())
        return;

    std::vector<NoteChange> changes;
    std::vector<int> ids;

    for (const auto& note : notes)
    {
        ids.push_back (document.newId());
        changes.push_back ({ ids.back(), std::nullopt, note });
    }

    recordStep (std::move (changes));
    panel.selectOnly (ids);
}

void NoteEdits::nudge (int steps, int semitones)
{
    const auto chosen = panel.selectedNotes();

    if (chosen.empty())
        return;

    const auto first = earliestStartOf (chosen);

    const auto [ticks, pitches] = panel.limitMove (steps * panel.gridStepAt (first), semitones);

    if (ticks == 0 && pitches == 0)
        return;

    std::vector<NoteChange> changes;

    for (const auto& note : chosen)
        changes.push_back ({ note->id, note->toRecord(), vocalNote { note->start + ticks, note->end + ticks, {}, note->pitch + pitches } });

    recordStep (std::move (changes));
    panel.moveArea (ticks, pitches);
}
