/*
 * Keeps the notes as a map from id to record and routes edits through the UndoManager. edit()
 * wraps a change list in a NotesAction whose apply() writes the records and tells listeners. In
 * the same transaction it adds a lyrics SwapAction when wordsKeptFor() finds the words must move
 * to stay on their notes. Note order is worked out on demand, by start then pitch. replaceNotes()
 * and place() write records outside the history, and runs of typing merge into one step.
 */
#include "SongDocument.h"

#include "NotesAction.h"
#include "score/LyricRules.h"
#include "SwapAction.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace
{
std::vector<int> orderOf (const std::map<int, vocalNote>& records)
{
    std::vector<std::pair<int, const vocalNote*>> order;
    order.reserve (records.size());

    for (const auto& [id, note] : records)
        order.push_back ({ id, &note });

    // The map yields entries by ascending id and the sort is stable, so notes equal in start and
    // pitch stay in id order.
    std::stable_sort (order.begin(), order.end(), [] (const auto& a, const auto& b) {
        return a.second->start != b.second->start ? a.second->start < b.second->start : a.second->pitch < b.second->pitch;
    });

    std::vector<int> ids;
    ids.reserve (order.size());

    for (const auto& entry : order)
        ids.push_back (entry.first);

    return ids;
}
} // namespace

std::vector<int> SongDocument::idsInOrder() const { return orderOf (records); }

std::set<int> SongDocument::overlapping() const
{
    std::vector<int> order;

    for (const auto id : idsInOrder())
        if (records.at (id).end > records.at (id).start)
            order.push_back (id);

    // A note overlaps an earlier one when it starts before the latest end so far, and a
    // later one when the next note starts before its own end.
    std::set<int> found;
    auto latestEnd = std::numeric_limits<int>::min();

    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& note = records.at (order[i]);

        // Example: notes at 0..480, 240..720 and 720..960: the first two are found, the third is
        // not, since touching ends do not count.
        if (note.start < latestEnd || (i + 1 < order.size() && records.at (order[i + 1]).start < note.end))
            found.insert (order[i]);

        latestEnd = juce::jmax (latestEnd, note.end);
    }

    return found;
}

juce::Array<vocalNote> SongDocument::notesInOrder() const
{
    juce::Array<vocalNote> notes;
    notes.ensureStorageAllocated ((int) records.size());

    for (const auto id : idsInOrder())
        notes.add (records.at (id));

    return notes;
}

vocalNote SongDocument::kept (const vocalNote& note)
{
    auto record = note;
    record.word = {};
    // Clamping here means every stored record has a pitch in 0..127, whatever was given.
    record.pitch = juce::jlimit (0, 127, note.pitch);
    return record;
}

vocalNote SongDocument::moved (const vocalNote& note, int start, int end, int pitch)
{
    auto record = note;
    record.start = start;
    record.end = end;
    record.pitch = pitch;
    return record;
}

juce::Array<vocalNote> SongDocument::notesWithWords (bool unsung) const
{
    const auto words = splitLyrics (lyricsText);
    const auto marked = lyricReadings (lyricsText);
    auto notes = notesInOrder();
    juce::Array<vocalNote> result;
    result.ensureStorageAllocated (notes.size());

    for (int i = 0; i < notes.size(); ++i)
    {
        auto note = notes.getReference (i);
        // Words pair with notes by position in this order; words past the last note go unused and
        // notes past the last word get an empty one.
        note.word = i < words.size() ? words[i] : juce::String();

        // A reading set on the note wins over one marked in the lyrics.
        if (note.reading.isEmpty() && i < marked.size())
            note.reading = marked[i];

        // A note with a reading and no word (pinyin from a MIDI file) is sung by its reading.
        if (unsung || note.word.isNotEmpty() || note.reading.isNotEmpty())
            result.add (note);
    }

    return result;
}

createVocalRequest SongDocument::request (bool allNotes) const
{
    createVocalRequest score;
    score.metadata.ticksPerBeat = header.ticksPerBeat;
    score.metadata.numberOfBars = header.numberOfBars;
    score.metadata.timeSignatureChanges = header.timeSignatureChanges;
    score.metadata.tempoChanges = header.tempoChanges;
    score.instruments.getReference (0).notes = notesWithWords (allNotes);
    score.model = voice;
    score.curves = curves;

    if (allNotes)
        score.accompaniment = accompaniment;

    return score;
}

std::vector<int> SongDocument::replaceNotes (const juce::Array<vocalNote>& notes, const std::vector<int>& givenIds)
{
    forgetHistory();
    records.clear();
    noteKeys.clear();
    // Ids are kept only when there is one per note; otherwise every note gets a new one.
    const auto keepIds = givenIds.size() == (size_t) notes.size();

    // nextId is raised past the highest given id, so ids {5, 9} make the next new id at least 10.
    if (keepIds)
        for (const auto id : givenIds)
            nextId = juce::jmax (nextId, id + 1);

    std::vector<int> ids;
    ids.reserve ((size_t) notes.size());

    for (int i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes.getReference (i);
        const auto id = keepIds ? givenIds[(size_t) i] : newId();
        records[id] = kept (note);
        ids.push_back (id);
    }

    // Listeners hear notesPlaced, not notesChanged, since no step names these notes.
    tell ([] (Listener& listener) { listener.notesPlaced(); });

    return ids;
}

juce::var SongDocument::keysOf (int id) const
{
    const auto found = noteKeys.find (id);
    return found != noteKeys.end() ? found->second : juce::var();
}

int SongDocument::place (const vocalNote& note)
{
    const auto id = newId();
    records[id] = kept (note);

    tell ([] (Listener& listener) { listener.notesPlaced(); });

    return id;
}

void SongDocument::edit (std::vector<NoteChange> changes)
{
    if (changes.empty())
        return;

    // Each word stays on its note, in the same step: a note made among others takes a gap,
    // a note removed takes its word out, a note moved past another takes its word along.
    const auto lyricsAfter = wordsKeptFor (changes);
    // The new lyrics were worked out just above from the records as they stood, so that reading
    // has to come before this action changes them.
    perform (actionFor (std::move (changes)));

    // The lyrics swap joins the same step only when words really moved; its size grows by one unit
    // per 64 characters.
    if (lyricsAfter != lyricsText)
        perform (std::make_unique<SwapAction<juce::String>> (
            lyricsText, lyricsAfter, [this] (const juce::String& value) { setLyrics (value); }, 1 + lyricsAfter.length() / 64));
}

juce::String SongDocument::wordsKeptFor (const std::vector<NoteChange>& changes) const
{
    const auto before = idsInOrder();
    auto after = records;

    for (const auto& change : changes)
    {
        if (change.after.has_value())
            after[change.id] = kept (*change.after);
        else
            after.erase (change.id);
    }

    const auto words = (int) splitLyrics (lyricsText).size();
    std::map<int, int> wordOf; // note id to its word's index, for the notes that have one

    // The i-th note in the old order holds word i, for as many notes as there are words.
    for (int i = 0; i < words && i < (int) before.size(); ++i)
        wordOf[before[(size_t) i]] = i;

    // The notes in their new order, each with its word or a gap; gaps after the last note
    // with a word are left out, so a note drawn after them takes the next word typed.
    std::vector<int> order;
    size_t lastWorded = 0;

    for (const auto id : orderOf (after))
    {
        const auto found = wordOf.find (id);
        order.push_back (found != wordOf.end() ? found->second : -1);

        if (found != wordOf.end())
            lastWorded = order.size();
    }

    // If no note keeps a word, the order is emptied and only the words typed ahead remain.
    order.resize (lastWorded);

    // The words typed ahead of the notes follow them as they were.
    for (int i = (int) before.size(); i < words; ++i)
        order.push_back (i);

    std::vector<int> same ((size_t) words);
    std::iota (same.begin(), same.end(), 0);
    // Example: words a b c on notes N1 N2 N3, with N1 moved past N3: the order 1,2,0 differs from
    // 0,1,2, so the text goes to arrangeWords with that order, where -1 marks a gap.
    return order == same ? lyricsText : arrangeWords (lyricsText, order);
}

std::unique_ptr<juce::UndoableAction> SongDocument::actionFor (std::vector<NoteChange> changes)
{
    // The action calls apply() back through this pointer, so it must not outlive the document.
    return std::make_unique<NotesAction> ([this] (const std::vector<NoteChange>& c, bool forward) { apply (c, forward); }, std::move (changes));
}

void SongDocument::apply (const std::vector<NoteChange>& changes, bool forward)
{
    for (const auto& change : changes)
    {
        // A missing side means the note did not exist there, so it is erased; noteKeys is left as
        // it is.
        if (const auto& target = forward ? change.after : change.before; target.has_value())
            records[change.id] = kept (*target);
        else
            records.erase (change.id);
    }

    tell ([&] (Listener& listener) { listener.notesChanged (changes, forward); });
}

void SongDocument::setLyrics (const juce::String& text)
{
    if (text == lyricsText)
        return;

    lyricsText = text;

    tell ([] (Listener& listener) { listener.lyricsChanged(); });
}

void SongDocument::editLyrics (const juce::String& text)
{
    if (text == lyricsText)
        return;

    // An unnamed transaction of its own, so the next keystroke never joins it.
    history.beginNewTransaction();
    history.perform (std::make_unique<SwapAction<juce::String>> (
                         lyricsText, text, [this] (const juce::String& value) { setLyrics (value); }, 1 + text.length() / 64)
                         .release());
}

void SongDocument::typeLyrics (const juce::String& text)
{
    if (text == lyricsText)
        return;

    const auto now = clock();

    // Example: keystrokes at 1000, 2000 and 4000 ms: the second joins the first, the third begins
    // a new step. Unsigned subtraction keeps the gap right across a wrap of the counter.
    if (history.getUndoDescription() != typingStep || now - lastTyped > typingPause)
        history.beginNewTransaction (typingStep);

    // Updated on every keystroke, so the pause is measured from the last one, not from the step's
    // start.
    lastTyped = now;
    history.perform (std::make_unique<SwapAction<juce::String>> (
                         lyricsText, text, [this] (const juce::String& value) { setLyrics (value); }, 1 + text.length() / 64, true)
                         .release());
}
