#pragma once

#include "support/ScoreBuilder.h"
#include "support/Utf8.h"

#include <algorithm>
#include <vector>

// A legato song of four phrases: notes back to back, sibilant initials throughout, leaps
// of two to five semitones and notes of a second and more, with a half-second breath
// between the phrases.
// At 120 bpm, 480 ticks a beat.
struct LegatoSong
{
    static double seconds (int tick) { return tick * 0.5 / 480.0; }

    struct Note
    {
        int start, end, pitch;
        juce::String word;
    };

    explicit LegatoSong (int lowest)
    {
        // Per phrase: its words, each note's step from the phrase's first pitch and its
        // length in quarter notes of 480 ticks.
        const struct
        {
            const char* words;
            const char* steps;
            const char* beats;
        } phrases[] = {
            { "小三是心上去山", "0253742", "1121113" },
            { "在從出自知見星", "3527597", "1112112" },
            { "想西手春草走聲", "7495350", "1121113" },
            { "真家雪色樹山", "042530", "112114" },
        };

        int tick = 480;

        for (const auto& phrase : phrases)
        {
            const auto words = utf8 (phrase.words);

            for (int i = 0; phrase.steps[i] != 0; ++i)
            {
                const auto length = (phrase.beats[i] - '0') * 480;
                notes.push_back ({ tick, tick + length, lowest + phrase.steps[i] - '0', juce::String::charToString (words[i]) });
                tick += length;
            }

            phraseEnds.push_back (notes.size());
            tick += 480;
        }
    }

    createVocalRequest request (const char* model) const
    {
        ScoreBuilder score (480, model);

        for (const auto& n : notes)
            score.note (n.start, n.end, n.word, n.pitch);

        return score.request;
    }

    // Whether note i + 1 follows note i in the same phrase.
    bool joined (size_t i) const { return std::find (phraseEnds.begin(), phraseEnds.end(), i + 1) == phraseEnds.end(); }

    // The notes i whose next note follows in the same phrase at least two semitones away.
    std::vector<size_t> leaps() const
    {
        std::vector<size_t> found;

        for (size_t i = 0; i + 1 < notes.size(); ++i)
            if (joined (i) && std::abs (notes[i + 1].pitch - notes[i].pitch) >= 2)
                found.push_back (i);

        return found;
    }

    std::vector<Note> notes;
    std::vector<size_t> phraseEnds;
};
