/*
 * Holds the note components and keeps them consistent with the document. update sorts the notes by
 * start, pitch and id, gives each the lyric word at its position, marks the notes the document
 * reports as overlapping, then broadcasts a change. Notes reach the box through the updater
 * interface. Gesture edits go to onEdited when it is set, and only notes whose state or word
 * actually changed are repainted.
 */
#include "NoteBox.h"

#include "score/LyricRules.h"

#include <algorithm>
#include <tuple>

NoteBox::NoteBox (const SongDocument& d)
    : document (d)
{
}

void NoteBox::update()
{
    settleWords();
    settleOverlaps();
    sendChangeMessage();
}

void NoteBox::settleOverlaps()
{
    // Only an update follows a change of the notes; asking for the sung notes needs none.
    const auto overlapping = document.overlapping();
    // The count comes from the document's overlap set, which is keyed by note id.
    overlaps = (int) overlapping.size();

    for (auto& note : notes)
    {
        // Only notes whose flag flips are repainted.
        if (const auto over = overlapping.count (note->id) > 0; note->overlapping != over)
        {
            note->overlapping = over;
            note->repaint();
        }
    }
}

bool NoteBox::settleWords()
{
    // The song's own order, so the words shown are the words sent.
    const auto byStart = [] (const auto& a, const auto& b) {
        // Comparing ids last gives a total order, so notes sharing a start and pitch keep a fixed
        // order and word assignment.
        return std::tie (a->start, a->pitch, a->id) < std::tie (b->start, b->pitch, b->id);
    };
    auto changed = ! std::is_sorted (notes.begin(), notes.end(), byStart);

    if (changed)
        std::sort (notes.begin(), notes.end(), byStart);

    const auto words = splitLyrics (document.lyrics());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        // Notes beyond the number of words get an empty word.
        const auto& word = (int) i < words.size() ? words.getReference ((int) i) : juce::String();

        if (notes[i]->word != word)
        {
            notes[i]->word = word;
            notes[i]->repaint();
            changed = true;
        }
    }

    return changed;
}

void NoteBox::edited (std::vector<NoteChange> changes)
{
    if (onEdited)
        onEdited (std::move (changes));
    else
        update();
}

void NoteBox::selectInRange (int fromTick, int toTick, int lowPitch, int highPitch)
{
    for (auto& note : notes)
    {
        // A note counts only if it lies wholly inside the range. Called with a note's own start,
        // end and pitch, this also selects any note of that pitch lying within it.
        const auto inside = note->start >= fromTick && note->end <= toTick && note->pitch >= lowPitch && note->pitch <= highPitch;
        const auto newState = inside ? MidiNote::selected : MidiNote::normal;

        if (note->state != newState)
        {
            note->state = newState;
            note->repaint();
        }
    }

    sendChangeMessage();
}

void NoteBox::removeSelected()
{
    // stable_partition keeps the remaining notes in order and moves the selected ones to the tail.
    // Their state is reset before they are erased.
    const auto firstRemoved = std::stable_partition (notes.begin(), notes.end(), [] (const auto& note) { return note->state != MidiNote::selected; });

    for (auto it = firstRemoved; it != notes.end(); ++it)
        (*it)->state = MidiNote::normal;

    notes.erase (firstRemoved, notes.end());
    update();
}

juce::Array<vocalNote> NoteBox::notesWithWords()
{
    // Only a real change is announced: asking for the sung notes saves nothing again.
    if (settleWords())
        sendChangeMessage();

    juce::Array<vocalNote> records;

    for (const auto& note : notes)
        if (note->word.isNotEmpty())
            records.add (note->toRecord());

    return records;
}

juce::Array<vocalNote> NoteBox::allNotes() const
{
    juce::Array<vocalNote> records;
    records.ensureStorageAllocated ((int) notes.size());

    for (const auto& note : notes)
        records.add (note->toRecord());

    return records;
}
