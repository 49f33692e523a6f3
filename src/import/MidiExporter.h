#pragma once

#include "score/createVocalRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The score as a standard MIDI file, one the service's conversion reads back as the same
// score: type 1 at the score's ticks per beat, a first track with the tempo and meter maps,
// then one track with the notes and each sung note's word as a UTF-8 lyric at its start.
class MidiExporter
{
public:
    static juce::MidiFile toMidiFile (const createVocalRequest& score);

    // Writes the file whole or not at all (a failure leaves no part file behind).
    static juce::Result write (const createVocalRequest& score, const juce::File& target);
};
