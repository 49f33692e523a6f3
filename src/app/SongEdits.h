#pragma once

#include "Config.h"
#include "document/SongFile.h"
#include "model/StateController.h"
#include "roll/MidiRegion.h"
#include "Song.h"
#include "track/TempoEditor.h"
#include "track/TimeSignatureEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The edits that reach past the notes, as undo steps beside the notes' own: a new song, a
// dropped file's score, a typed tempo or meter.
class SongEdits
{
public:
    SongEdits (SongDocument& document, StateController& state, Config& config, MidiRegion& region, TempoEditor& tempoEditor, TimeSignatureEditor& meterEditor);

    // Called after every change made here (and its undo), once the song stands as it should.
    std::function<void()> onApplied;

    Song current() const;

    // 16 bars of 4/4 at 120 bpm, 480 ticks a beat, without notes; New (`newStep`, a step
    // of its own) also empties the lyrics, a song begun by drawing (part of the drawing's
    // step) keeps them.
    void newSong (bool newStep);

    // The song and every note replaced, as one step; `before` is the song as it stood
    // (a drop takes it when the file arrives, before the lyrics grow).
    void replace (const Song& before, const Song& after, const juce::Array<vocalNote>& notes);

    // A song file's song and notes (with their ids and kept keys) in place of all, outside
    // the history, which starts again.
    void open (const SongFile::Contents& song);

    // A file's conversion starts: undoing its score brings back the song as it is now,
    // lyrics and all.
    void dropStarting() { songBeforeDrop = current(); }

    // An audio file dropped on the roll plays with the song from now on, as one undo step.
    void backingTrackDropped (const juce::String& path);

    // The converter's score: the last session's (`restoring`: where editing starts, no
    // step to undo) or a dropped file's, as one step.
    void scoreArrived (int length, const createVocalRequest& request, const juce::String& midiFile, bool restoring);

    // The conversion failed: the song as it stood before the drop shows again.
    void conversionFailed();

    // A stroke on one of the song's curves, as one undo step: the curve before and after it.
    void curveDrawn (juce::Array<curvePoint> expressionCurves::*lane, const juce::Array<curvePoint>& before, const juce::Array<curvePoint>& after);

    // A tempo or meter was typed: the value before it, the editor holding the new one.
    void tempoTyped (const juce::Array<tempoChange>& before);
    void meterTyped (const juce::Array<timeSignatureChange>& before);

private:
    void perform (const Song& before, const Song& after, const juce::Array<vocalNote>& notes);
    std::vector<NoteChange> changesTo (const juce::Array<vocalNote>& notes);
    void apply (const Song& song);
    void applyTempo (const juce::Array<tempoChange>& tempo);
    void applyMeter (const juce::Array<timeSignatureChange>& meter);
    void applied();

    SongDocument& document;
    vocalMetadata& metadata;
    StateController& state;
    Config& config;
    MidiRegion& region;
    TempoEditor& tempoEditor;
    TimeSignatureEditor& meterEditor;
    NoteEdits& edits;
    Song songBeforeDrop;
};
