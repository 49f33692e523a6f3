#pragma once

#include "score/createVocalRequest.h"

#include <juce_events/juce_events.h>

class MainView;

// Keeps the song as it stands: builds the request generate would send, fits the song to
// hold its notes, and once per turn of the message loop (a drop or an open changes the
// score several times over) saves the score file and has the WAV and the song judged.
class ScoreKeeper : private juce::AsyncUpdater
{
public:
    explicit ScoreKeeper (MainView& view);
    ~ScoreKeeper() override;

    // The score with every note (`allNotes`) or with the sung ones, their words updated.
    createVocalRequest buildRequest (bool allNotes);

    // The notes, tempo or meter changed: the song's length follows its notes at once, and
    // the rest follows with the turn's other changes.
    void scoreChanged();

    // The words, the voice or the WAV changed.
    void songMayHaveChanged() { triggerAsyncUpdate(); }

    // What is left for later, done now.
    void settle() { handleUpdateNowIfNeeded(); }

private:
    void handleAsyncUpdate() override;
    void fitToTheNotes();

    MainView& view;
};
