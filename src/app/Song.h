#pragma once

#include "score/accompanimentPart.h"
#include "score/expressionCurves.h"
#include "score/vocalMetadata.h"

// What a song is besides its notes: the score's header and length, the lyrics and the
// MIDI file it came from. A new song or a dropped file replaces all of it at once.
struct Song
{
    vocalMetadata header;
    int length = 0;
    juce::String lyrics;
    juce::String midiFile;

    // The dropped file's other parts, played with the vocal.
    juce::Array<accompanimentPart> accompaniment;

    // An audio file played with the vocal in place of the accompaniment.
    juce::String backingTrack;

    // The curves drawn over the song.
    expressionCurves curves;
};
