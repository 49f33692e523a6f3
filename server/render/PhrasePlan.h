#pragma once

#include "ExpressionLanes.h"
#include "score/PitchCurve.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

// A score cut into phrases: notes that follow each other with less than a short breath
// between them are sung as one line. Everything a phrase's sound depends on is in its
// plan, and so in its key.
struct PhrasePlan
{
    struct Note
    {
        juce::String syllable; // numbered pinyin
        int pitch = 60;
        double start = 0.0, end = 0.0; // seconds in the score
        float gain = 1.0f; // from the part's volume and expression controllers
        double beat = 0.5; // seconds a beat at the note's start
        // How the voice sings it, 0 to 1 (0.5 as the voice is).
        double breathiness = 0.5, tension = 0.5, gender = 0.5;

        // Holds the note before's syllable on ("-"): joined to it when it follows on
        // without a breath.
        bool continues = false;

        // The user's own vibrato and glides, when set.
        std::optional<noteVibrato> vibrato {};
        std::optional<notePortamento> portamento {};

        // Where the held syllable moves on to a new pitch, after notes joined to it.
        struct Turn
        {
            double start = 0.0;
            int pitch = 60;
        };
        std::vector<Turn> turns;

        // The highest pitch the note reaches.
        int highest() const
        {
            auto top = pitch;
            for (const auto& turn : turns)
                top = std::max (top, turn.pitch);
            return top;
        }
    };

    static constexpr double breathSeconds = PitchCurve::breathSeconds;
    // The most time before a phrase's first note its consonant may take.
    static constexpr double longestLead = 0.3;

    // Where the phrase's samples begin in the score: its first note's start less `lead`.
    double origin = 0.0;
    double lead = 0.0;
    std::vector<Note> notes;

    // Notes in start order, one line: each ends at the latest where the next begins.
    static std::vector<PhrasePlan> split (std::vector<Note> notes);

    // What the phrase is sung from, as text: the voice, the expression, each note's
    // syllable, pitch and times relative to the phrase (in samples at `rate`), and the
    // song's curves while it sings.
    juce::String key (const juce::String& voice, PitchCurve::Expression expression, double rate, const ExpressionLanes& lanes) const;

    // Where the phrase's sound ends in the score.
    double end() const { return notes.empty() ? origin : notes.back().end; }

    // A note's time relative to the phrase, in samples at `rate`.
    int sampleAt (double seconds, double rate) const { return (int) std::lround ((seconds - origin) * rate); }
};
