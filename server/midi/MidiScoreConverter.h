#pragma once

#include "score/midiConverterResult.h"

#include <cstddef>

// Turns a standard MIDI file into a score with words: the tempo and meter maps, and the
// melody (the part whose own notes sing the most lyrics, or else the busiest non-drum
// part) made monophonic, chords sung on their top notes, each lyric on the note of its
// part that starts nearest it and the further characters of a lyric on the notes after.
class MidiScoreConverter
{
public:
    enum class Outcome
    {
        converted,
        notMidi,
        noNotes
    };

    static Outcome convert (const void* bytes, std::size_t size, midiConverterResult& score);

private:
    MidiScoreConverter() = delete;
};
