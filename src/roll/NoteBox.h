#pragma once

#include "document/SongDocument.h"
#include "MidiNote.h"
#include "NoteBoxUpdater.h"
#include "score/vocalNote.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

// The notes of the score, in start order after each update, with their words from the
// lyrics; holds the selection and announces every change.
class NoteBox : public NoteBoxUpdater
    , public juce::ChangeBroadcaster
{
public:
    explicit NoteBox (const SongDocument& document);

    void update() override;
    void edited (std::vector<NoteChange> changes) override;
    void selectInRange (int fromTick, int toTick, int lowPitch, int highPitch) override;
    void removeSelected() override;
    void menuRequested (int id) override
    {
        if (onMenu)
            onMenu (id);
    }

    void wordEditRequested (int id) override
    {
        if (onWordEdit)
            onWordEdit (id);
    }

    void pitchTouched (int pitch) override
    {
        if (onPitchTouched)
            onPitchTouched (pitch);
    }

    // A note's menu is wanted, or its word edited; a pitch is to be heard.
    std::function<void (int)> onMenu, onWordEdit, onPitchTouched;

    // Updates first (announcing it only when the order or a word changed); the notes that
    // have a word, for a generation request.
    juce::Array<vocalNote> notesWithWords();

    // Every note as it stands, for saving.
    juce::Array<vocalNote> allNotes() const;

    // Where gestures' edits go to become undo steps; without it they only update.
    std::function<void (std::vector<NoteChange>)> onEdited;

    std::vector<std::shared_ptr<MidiNote>> notes;
    const SongDocument& document;
    bool busy = false;

    // How many notes share time with another, as of the last update.
    int overlaps = 0;

private:
    // Start order and the lyrics' words on the notes; true when either changed.
    bool settleWords();

    // Which notes share time with another, and how many.
    void settleOverlaps();
};
