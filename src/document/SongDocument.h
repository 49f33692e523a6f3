#pragma once

#include "NoteChange.h"
#include "score/createVocalRequest.h"
#include "score/vocalMetadata.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The song: its header, its voice, its notes as records keyed by a stable id, and the one
// undo history every edit of the song goes through. Views hold ids and follow what
// listeners are told.
class SongDocument
{
public:
    // Undo goes back at least this many steps, however large they are.
    static constexpr int stepsKept = 200;

    struct Listener
    {
        virtual ~Listener() = default;

        // The notes named in `changes` now stand as their after side (`forward`) or their
        // before side.
        virtual void notesChanged (const std::vector<NoteChange>& changes, bool forward) = 0;

        // The lyrics text changed.
        virtual void lyricsChanged() {}

        // Notes were put in place outside the history (replaceNotes(), place()); the view
        // that put them there already shows them.
        virtual void notesPlaced() {}
    };

    // Typing within this many milliseconds of the last keystroke joins its undo step.
    static constexpr juce::uint32 typingPause = 1500;

    // Milliseconds for telling a pause in typing; tests may turn it by hand.
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    // The score's header (ticks per beat 0: no song yet) and the voice model that sings.
    vocalMetadata header;

    // The parts played with the vocal (a dropped file's other parts); kept with the song,
    // never sent to be sung.
    juce::Array<accompanimentPart> accompaniment;

    // An audio file played from the song's start in place of the accompaniment; empty
    // for none.
    juce::String backingTrack;

    // The curves drawn over the song, sent with every request.
    expressionCurves curves;
    juce::String voice;

    // The song's length in ticks: the end of its last bar, or of its last note beyond it.
    int length = 0;

    // The bars the song came with (a file's own length); 0 for none. The header's count of
    // bars is this, or the bars up to the last note's end when they are more.
    int barsSet = 0;

    // The words, one sung per note in start order; set them with typeLyrics() or as part
    // of a step that replaces the song.
    const juce::String& lyrics() const { return lyricsText; }

    // The lyrics as typed, as an undo step: a run of typing is one step, a new one
    // begins after a pause or any other step.
    void typeLyrics (const juce::String& text);

    // The lyrics changed as one step of their own (a word edited on its note).
    void editLyrics (const juce::String& text);

    // The lyrics put in place outside the history (a song being shown, not edited).
    void setLyrics (const juce::String& text);

    // Undoes or redoes a typing step only: a text field's own Ctrl+Z leaves other edits be.
    bool canUndoTyping() const { return canUndo() && history.getUndoDescription() == typingStep; }
    bool canRedoTyping() const { return canRedo() && history.getRedoDescription() == typingStep; }
    bool undoTyping() { return canUndoTyping() && undo(); }
    bool redoTyping() { return canRedoTyping() && redo(); }

    void addListener (Listener& listener) { listeners.push_back (&listener); }
    void removeListener (Listener& listener) { listeners.erase (std::remove (listeners.begin(), listeners.end(), &listener), listeners.end()); }

    // A fresh id for a new note; ids are never reused, so the history can name notes.
    int newId() { return nextId++; }

    // The records by id, as kept() keeps them.
    const std::map<int, vocalNote>& notes() const { return records; }

    // Every note in start order (then pitch, then id), and their ids in that order.
    juce::Array<vocalNote> notesInOrder() const;
    std::vector<int> idsInOrder() const;

    // The notes that share time with another: a vocal line sings one note at a time.
    // Notes of no length overlap nothing.
    std::set<int> overlapping() const;

    // A note as the song keeps it: every key but the word (notes take theirs from the
    // lyrics), the pitch within 0..127.
    static vocalNote kept (const vocalNote& note);

    // The note at another place, its other keys (reading, expression) as they were.
    static vocalNote moved (const vocalNote& note, int start, int end, int pitch);

    // The notes in that order with the lyrics' words, one each in turn: every note
    // (`unsung` true) or only those that have a word. A note without a chosen reading
    // takes the one the lyrics mark for its word ("行(hang2)").
    juce::Array<vocalNote> notesWithWords (bool unsung) const;

    // The score as generate sends it (the sung notes) or as it is kept (`allNotes`),
    // with its header and voice.
    createVocalRequest request (bool allNotes) const;

    // Puts these notes in place of all, outside the history, which is forgotten: its steps
    // name notes that are gone. The notes keep the `ids` given (a song file's, one per
    // note, each once) or get new ones; the ids, in the order of `notes`.
    std::vector<int> replaceNotes (const juce::Array<vocalNote>& notes, const std::vector<int>& ids = {});

    // A note's keys as a song file held them, kept for writing it back (keys of later
    // versions included); void for a note made here.
    juce::var keysOf (int id) const;
    void setKeys (int id, const juce::var& keys) { noteKeys[id] = keys; }

    // Adds a note outside the history (a score being shown, not edited); its id.
    int place (const vocalNote& note);

    // Starts a new undo step: what is performed until the next one is undone at once.
    void beginStep() { history.beginNewTransaction(); }

    // Performs an edit as part of the step under way.
    void perform (std::unique_ptr<juce::UndoableAction> action) { history.perform (action.release()); }

    // The notes change as `changes` say (their after side), as part of the step under way,
    // and the lyrics with them, so each word stays on its note.
    void edit (std::vector<NoteChange> changes);

    // The action edit() performs, for an owner to combine with its own.
    std::unique_ptr<juce::UndoableAction> actionFor (std::vector<NoteChange> changes);

    bool undo() { return history.undo(); }
    bool redo() { return history.redo(); }
    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }

    // Forgets every step.
    void forgetHistory() { history.clearUndoHistory(); }

private:
    void apply (const std::vector<NoteChange>& changes, bool forward);

    // The lyrics with each word still on its note once `changes` are made.
    juce::String wordsKeptFor (const std::vector<NoteChange>& changes) const;
    void tell (const std::function<void (Listener&)>& news)
    {
        for (auto* listener : listeners)
            news (*listener);
    }

    static constexpr const char* typingStep = "typing";
    juce::String lyricsText;
    juce::uint32 lastTyped = 0;

    std::map<int, vocalNote> records;
    std::map<int, juce::var> noteKeys;
    int nextId = 1;
    juce::UndoManager history { 100000, stepsKept };
    // A plain list: the framework's ListenerList trips GCC 12's dangling-pointer check.
    // Listeners are views that come and go with the window, never during a call.
    std::vector<Listener*> listeners;
};
