/*
 * Turns key edits on notes named by id into NoteChange lists and hands each to the document as one
 * step, beginStep() then edit(). Ids not in the document are skipped, and an edit left with
 * nothing to change begins no step. Copy fills a private clipboard shifted so the earliest note
 * starts at tick 0. Paste and duplicate pass new notes through add(), which draws fresh ids. Nudge
 * clamps the move with limitMove() and trims the notes it runs into.
 */
#include "NoteOperations.h"

#include <limits>
#include <map>
#include <set>

NoteOperations::NoteOperations (SongDocument& songDocument)
    : document (songDocument)
{
}

// An id missing from the document is skipped; an id given twice yields its note twice.
std::vector<const vocalNote*> NoteOperations::notesOf (const std::vector<int>& ids) const
{
    std::vector<const vocalNote*> found;

    for (const auto id : ids)
        if (const auto it = document.notes().find (id); it != document.notes().end())
            found.push_back (&it->second);

    return found;
}

bool NoteOperations::remove (const std::vector<int>& ids)
{
    std::vector<NoteChange> changes;

    for (const auto id : ids)
        if (const auto it = document.notes().find (id); it != document.notes().end())
            changes.push_back ({ id, it->second, std::nullopt });

    if (changes.empty())
        return false;

    document.beginStep();
    document.edit (std::move (changes));
    return true;
}

void NoteOperations::copy (const std::vector<int>& ids)
{
    const auto notes = notesOf (ids);

    // Finding nothing leaves the previous clipboard untouched.
    if (notes.empty())
        return;

    auto first = std::numeric_limits<int>::max();

    for (const auto* note : notes)
        first = juce::jmin (first, note->start);

    clipboard.clear();

    // Only start, end and pitch carry over, shifted so notes at 480 and 960 become 0 and 480; the
    // rest take their defaults.
    for (const auto* note : notes)
        clipboard.push_back ({ note->start - first, note->end - first, {}, note->pitch });
}

bool NoteOperations::cut (const std::vector<int>& ids)
{
    copy (ids);
    // copy runs first, while the notes still exist to be read.
    return remove (ids);
}

vocalNote NoteOperations::copyAt (const vocalNote& note, int start)
{
    // A copy sings whatever word falls to it: a reading chosen for the original's word
    // stays with the original.
    auto copy = SongDocument::moved (note, start, start + (note.end - note.start), note.pitch);
    copy.reading = {};
    return copy;
}

std::vector<int> NoteOperations::paste (int atTick)
{
    std::vector<vocalNote> placed;
    // A negative tick pastes at 0; an empty clipboard gives no ids and no step.
    const auto at = juce::jmax (0, atTick);

    for (const auto& note : clipboard)
        placed.push_back (copyAt (note, note.start + at));

    return add (placed);
}

std::vector<int> NoteOperations::duplicate (const std::vector<int>& ids, const std::function<int (int)>& gridStepAt)
{
    const auto notes = notesOf (ids);

    if (notes.empty())
        return {};

    auto first = std::numeric_limits<int>::max(), last = 0;

    for (const auto* note : notes)
    {
        first = juce::jmin (first, note->start);
        last = juce::jmax (last, note->end);
    }

    // A selection of zero-length notes still moves on by a grid step.
    const auto offset = last > first ? last - first : gridStepAt (first);
    std::vector<vocalNote> copies;

    // Example: notes at 0..480 and 480..960 span 960 ticks, so the copies land at 960..1440 and
    // 1440..1920.
    for (const auto* note : notes)
        copies.push_back (copyAt (*note, note->start + offset));

    return add (copies);
}

std::vector<int> NoteOperations::add (const std::vector<vocalNote>& notes)
{
    if (notes.empty())
        return {};

    std::vector<NoteChange> changes;
    std::vector<int> ids;

    for (const auto& note : notes)
    {
        // Ids come from newId() in the order of the notes, so the returned list pairs with the
        // input.
        ids.push_back (document.newId());
        changes.push_back ({ ids.back(), std::nullopt, note });
    }

    document.beginStep();
    document.edit (std::move (changes));
    return ids;
}

std::pair<int, int> NoteOperations::limitMove (const std::vector<int>& ids, int ticks, int semitones) const
{
    const auto notes = notesOf (ids);

    if (notes.empty())
        return { ticks, semitones };

    int earliest = std::numeric_limits<int>::max(), lowest = 127, highest = 0;

    for (const auto* note : notes)
    {
        earliest = juce::jmin (earliest, note->start);
        lowest = juce::jmin (lowest, note->pitch);
        highest = juce::jmax (highest, note->pitch);
    }

    // Only a leftward move is bounded in time: earliest start 240 and ticks -480 give -240.
    // Pitches 60..70 with +60 semitones give +57.
    return { juce::jmax (ticks, -juce::jmax (0, earliest)), juce::jlimit (-lowest, 127 - highest, semitones) };
}

std::pair<int, int> NoteOperations::nudge (const std::vector<int>& ids, int steps, int semitones, const std::function<int (int)>& gridStepAt)
{
    const auto notes = notesOf (ids);

    if (notes.empty())
        return {};

    auto first = std::numeric_limits<int>::max();

    for (const auto* note : notes)
        first = juce::jmin (first, note->start);

    // The grid step is the one at the earliest start, times the step count.
    const auto [ticks, pitches] = limitMove (ids, steps * gridStepAt (first), semitones);

    // A move the limits block entirely makes no undo step.
    if (ticks == 0 && pitches == 0)
        return {};

    std::vector<NoteChange> changes;

    for (const auto id : ids)
        if (const auto it = document.notes().find (id); it != document.notes().end())
            changes.push_back ({ id, it->second, SongDocument::moved (it->second, it->second.start + ticks, it->second.end + ticks, it->second.pitch + pitches) });

    document.beginStep();
    document.edit (withOverlapsTrimmed (std::move (changes)));
    return { ticks, pitches };
}

std::vector<NoteChange> NoteOperations::withOverlapsTrimmed (std::vector<NoteChange> changes) const
{
    // Notes in this same edit never trim each other.
    std::set<int> changed;

    for (const auto& change : changes)
        changed.insert (change.id);

    // The other notes shortened so far, by id.
    std::map<int, vocalNote> trimmed;

    for (auto& change : changes)
    {
        // Removed notes and notes of no length trim nothing.
        if (! change.after.has_value() || change.after->end <= change.after->start)
            continue;

        // Only a note that went somewhere new trims: choosing a reading moves nothing.
        if (change.before.has_value() && change.before->start == change.after->start && change.before->end == change.after->end && change.before->pitch == change.after->pitch)
            continue;

        auto& note = *change.after;

        for (const auto& [id, record] : document.notes())
        {
            if (changed.count (id) > 0)
                continue;

            const auto found = trimmed.find (id);
            // A note already shortened by an earlier change is tested as shortened.
            const auto& other = found != trimmed.end() ? found->second : record;

            if (other.end <= other.start || other.end <= note.start || note.end <= other.start)
                continue;

            // Example: a note moved to 480..960 cuts another at 0..720 to 0..480, or is itself cut
            // to 480..720 by another at 720..1200. The moved note's end shrinks in place, so later
            // notes are tested against the shorter note.
            if (other.start < note.start)
                trimmed[id] = SongDocument::moved (other, other.start, note.start, other.pitch);
            else if (note.start < other.start)
                note.end = other.start;
        }
    }

    // Each trimmed note becomes one more change, its before side the record as it stands now.
    for (const auto& [id, note] : trimmed)
        changes.push_back ({ id, document.notes().at (id), note });

    return changes;
}
