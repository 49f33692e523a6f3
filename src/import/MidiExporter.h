#pragma once

#include "score/createVocalRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The score as a standard MIDI file, one the service's conversion reads back as the same
// score: type 1 at the score's ticks per beat, a first track with the tempo and meter maps,
// then one track with the notes and each sung note's word as a UTF-8 lyric at its start.
// The drawn pitch curve goes with the notes as pitch bend (its range set to 2 semitones),
// the loudness curve as expression (controller 11).
class MidiExporter
{
public:
    // The bend range written, in semitones either way.
    static constexpr int bendSemitones = 2;

    static juce::MidiFile toMidiFile (const createVocalRequest& score);

    // What the file cannot hold and is clipped: pitch points beyond the bend range, and
    // loudness points above full expression (0 dB).
    struct Clipped
    {
        int bends = 0, loudness = 0;
    };
    static Clipped clippedIn (const createVocalRequest& score);

    // Writes the file whole or not at all (a failure leaves no part file behind).
    static juce::Result write (const createVocalRequest& score, const juce::File& target);
};
