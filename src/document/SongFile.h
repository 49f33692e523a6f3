#pragma once

#include "score/createVocalRequest.h"

#include <juce_core/juce_core.h>

#include <vector>

// The song file (".voxlet"): UTF-8 JSON with a format version, holding everything that
// makes the song. Keys this version does not know, at the top and on each note, are read
// and written back, so a file made by a later version loses nothing here.
class SongFile
{
public:
    static constexpr int format = 1;
    static constexpr const char* extension = ".voxlet";

    struct Contents
    {
        // The header, the notes with their words, and the voice.
        createVocalRequest score;

        // Each note's id and its keys as they were read, in the order of the notes: a key
        // the note is written without (one this version does not know, or an expression
        // key the editor does not hold) is written back as it was read.
        std::vector<int> ids;
        std::vector<juce::var> noteKeys;

        juce::String lyrics;

        // The MIDI file the song came from, which names its WAVs.
        juce::String midiFile;

        // The song's last WAV and the digest of the score it was made from.
        juce::String wavFile, wavScore;

        // The audio file played with the song instead of its accompaniment; empty for none.
        juce::String backingTrack;

        // The top-level keys this version does not know.
        juce::NamedValueSet otherKeys;
    };

    static juce::String write (const Contents& contents);

    // Empty when `text` is a song file this version can open, otherwise what is wrong,
    // in words for the user.
    static juce::String read (const juce::String& text, Contents& contents);
};
