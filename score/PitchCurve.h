#pragma once

#include "Lane.h"
#include "notePortamento.h"
#include "noteVibrato.h"

#include <juce_core/juce_core.h>
#include <optional>

#include <vector>

// The pitch a phrase is sung at, moment by moment, as a MIDI note number with fractions:
// each note's pitch, joined to the next by a glide that starts a little before the join,
// with vibrato on long notes and a slow drift of a few cents so a held note lives.
class PitchCurve
{
public:
    // Notes closer than this are sung as one line, one phrase.
    static constexpr double breathSeconds = 0.05;

    struct Note
    {
        double start = 0.0, end = 0.0; // seconds from the phrase's start
        int pitch = 60;
        // Sung after an unvoiced consonant: the glide into it cannot be heard before its
        // start, so it lands just after instead of just before.
        bool afterUnvoiced = false;
        // The user's own, in place of the voice's: vibrato (depth 0 for none) and how long
        // the glides in and out take.
        std::optional<noteVibrato> vibrato {};
        std::optional<notePortamento> portamento {};
    };

    struct Expression
    {
        bool vibrato = true; // with it goes the drift
        bool glide = true;
    };

    // The glide between two notes: this long, centred this much before the join (after
    // it, when the note begins with an unvoiced consonant).
    static constexpr double glideSeconds = 0.09;
    static constexpr double glideLead = 0.02;
    // Vibrato on notes at least this long, starting this long after the note's start and
    // growing to its depth (half its peak-to-peak swing, in semitones) over the fade.
    static constexpr double vibratoShortestNote = 0.6;
    static constexpr double vibratoDelay = 0.25;
    static constexpr double vibratoFade = 0.2;
    static constexpr double vibratoDepth = 0.4;
    static constexpr double vibratoRate = 5.8;
    static constexpr double driftDepth = 0.03;

    // Notes in time order; `seed` varies vibrato rates and the drift from phrase to phrase
    // while keeping each phrase's curve the same every time it is sung. `bend` is the user's
    // pitch curve, in cents from the notes, on the phrase's time line.
    PitchCurve (std::vector<Note> notes, Expression expression, juce::uint64 seed, Lane bend = {});

    double pitchAt (double seconds) const;

    // Where the glottal pulses of a line sung along the curve fall, in samples at `rate`
    // from its start up to `length`: each a period of the pitch after the last, with the
    // small irregularity (jitter) of a human voice.
    std::vector<double> pulses (int length, double rate) const;

private:
    struct Join
    {
        double centre, halfWidth, step;
    };

    struct Vibrato
    {
        double from = 0.0, to = 0.0, rate = 0.0, phase = 0.0; // none when to <= from
        double depth = vibratoDepth;
    };

    std::vector<Note> notes;
    std::vector<Join> joins; // joins[i] leads from note i into note i + 1
    std::vector<Vibrato> vibratos; // one a note
    Expression expression;
    Lane bend;
    double driftPhases[2] {};
    juce::uint64 seed = 0;
};
