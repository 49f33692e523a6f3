#pragma once

#include "ExpressionLanes.h"
#include "Initials.h"
#include "PulseSynth.h"
#include "score/PitchCurve.h"
#include "SyllableEnvelopes.h"

#include <vector>

// A recorded syllable ready to be sung: where its parts lie (samples at the voice's rate),
// an unvoiced initial's samples as recorded, and its envelopes.
struct SourceSyllable
{
    juce::String name; // toneless pinyin
    Initials::Kind initial = Initials::Kind::none;
    bool voicedInitial = false;
    // The sound's length, where the glide or vowel begins, where the last vowel sound
    // begins, where a final nasal begins (the length when there is none) and where the
    // vowel starts to fade.
    int length = 0, vowelStart = 0, mainVowelStart = 0, codaStart = 0, decayStart = 0;
    std::vector<float> consonant; // an unvoiced initial, [0, vowelStart)
    // The loudest 10 ms of the vowel, and the level of its steady part, which a sung note
    // holds (the median RMS of its frames).
    float level = 0.0f, sustainLevel = 0.0f;
    SyllableEnvelopes spectrum;
};

// Sings a phrase as one line. The voiced sound (vowels, voiced initials, final nasals) is
// the singer's glottal pulses along the phrase's pitch curve through the envelopes and the
// noise of the recorded syllables (PulseSynth), so every vowel keeps its resonances at any
// pitch; each vowel is held as long as its note asks by moving slowly through its steady
// part. Unvoiced initials are the recorded noise and bursts at their sung length
// (ConsonantSynth). The pulses of a phrase are shared by its notes, so a vowel
// singing on under the next consonant joins the next vowel in phase.
class PhraseSynth
{
public:
    struct Note
    {
        const SourceSyllable* syllable = nullptr;
        juce::String pinyin; // what is sung, numbered
        // Samples from the phrase's start, at the syllables' rate: the initial consonant
        // from `consonantStart`, the vowel from `onset` (the note's start) to `vowelEnd`
        // (where the next consonant begins, or the note's end).
        int consonantStart = 0, onset = 0, vowelEnd = 0;
        // The gain that brings the spoken syllable to the common level, and the RMS the
        // sung vowel is brought to.
        float gain = 1.0f;
        float level = 0.1f;
        PulseSynth::Voice voice;
        juce::uint64 seed = 0; // of the note's breath and grains
    };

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

    // What a phrase is sung along: its pitch curve (read in seconds from the phrase's
    // start), the times of its glottal pulses (PitchCurve::pulses), and the song's curves
    // with where the phrase starts in the song.
    struct Line
    {
        const PitchCurve& curve;
        const std::vector<double>& pulses;
        const ExpressionLanes& lanes;
        double origin = 0.0;
    };

    // One note on its own, from its consonant to where it has given way to the next,
    // brought to its level, in a phrase `length` samples long; the notes of a phrase can
    // so be sung on several threads.
    static Part singNote (const std::vector<Note>& notes, size_t n, const Line& line, int length, double sampleRate);

    // Notes [first, last) sung on their own and added into one part.
    static Part singNotes (const std::vector<Note>& notes, size_t first, size_t last, const Line& line, int length, double sampleRate);

    // The phrase from its notes' parts.
    static std::vector<float> combine (const std::vector<Note>& notes, const std::vector<Part>& parts, int length, double sampleRate);

private:
    PhraseSynth() = delete;
};
