#pragma once

#include "PitchCurve.h"
#include "PitchMarks.h"
#include "SpeechSynth.h"

#include <atomic>
#include <vector>

// A spoken syllable ready to be sung: its samples, its pitch marks and its own pitch.
struct SourceSyllable
{
    SpokenSyllable spoken;
    std::vector<PitchMarks::Mark> marks;
    double frequency = 0.0;
    // The level of the vowel's steady part, which a sung note holds: the median RMS of
    // its periods.
    float sustainLevel = 0.0f;
};

// Sings a phrase as one line by pitch-synchronous overlap-add (PSOLA): grains of the
// spoken syllables, one pitch period each, are laid out along the phrase's pitch curve.
// The grains carry the syllables' own spectral envelope, so the voice keeps its formants
// at every pitch, and each vowel is held as long as its note asks by laying its steady
// part's grains again.
//
// Written here rather than done with Rubber Band: a phrase needs one continuous signal with
// a pitch changing every period and segments stretched by factors of ten and more, and
// espeak-ng's flat, clean pulses are the ideal input for PSOLA, which puts every period
// exactly where the curve asks. Rubber Band's R3 engine (offline, per syllable, formant
// preserving) landed notes up to a hundred cents off and cost twenty times as much.
class PhraseSynth
{
public:
    struct Note
    {
        const SourceSyllable* syllable = nullptr;
        // Samples from the phrase's start, at the syllables' rate: the initial consonant
        // from `consonantStart`, the vowel from `onset` (the note's start) to `vowelEnd`
        // (where the next consonant begins, or the note's end).
        int consonantStart = 0, onset = 0, vowelEnd = 0;
        // The gain the syllable is laid with, and the RMS its vowel is then brought to.
        float gain = 1.0f;
        float level = 0.1f;
    };

    // Unvoiced initials are sung louder than spoken, so they carry through the line.
    static constexpr float consonantBoost = 2.0f;
    static constexpr double attackSeconds = 0.015;
    static constexpr double releaseSeconds = 0.08;

    // Samples of a phrase from `base` on.
    struct Part
    {
        int base = 0;
        std::vector<float> samples;

        int end() const { return base + (int) samples.size(); }
        float& at (int position) { return samples[(size_t) (position - base)]; }
    };

    // The phrase, `length` samples long; `curve` is read in seconds from its start. Setting
    // `cancelled` ends it after the note in hand (what it returns then is of no use).
    static std::vector<float> sing (const std::vector<Note>& notes, const PitchCurve& curve, int length, double sampleRate, const std::atomic<bool>* cancelled = nullptr);

    // The same in two steps, so the notes of a phrase can be sung on several threads: each
    // note on its own, from its consonant to where it has given way to the next and brought
    // to its level, and then the phrase from its notes.
    static Part singNote (const std::vector<Note>& notes, size_t n, const PitchCurve& curve, int length, double sampleRate);

    // Notes [first, last) sung on their own and added into one part.
    static Part singNotes (const std::vector<Note>& notes, size_t first, size_t last, const PitchCurve& curve, int length, double sampleRate);
    static std::vector<float> combine (const std::vector<Note>& notes, const std::vector<Part>& parts, int length, double sampleRate);

private:
    PhraseSynth() = delete;
};
