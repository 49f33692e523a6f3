#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The initial consonants of Mandarin syllables and how long a singer gives them. Spoken,
// a fricative lasts some 40 to 90 ms; sung, 80 to 150 ms, longer at slow tempos, since a
// singer starts the consonant early so that the vowel lands on the beat.
class Initials
{
public:
    enum class Kind
    {
        none, // the syllable starts with its vowel (or a glide, y and w)
        stop, // b p d t g k: a closure and a burst
        affricate, // z c zh ch j q: a burst and then noise
        fricative, // f s sh x h: noise
        voiced // m n l r: sung on the voice
    };

    // The initial of a numbered-pinyin syllable ("zh" of "zhang1"), or empty.
    static juce::String of (const juce::String& pinyin);

    static Kind kindOf (const juce::String& pinyin);

    // How long the initial is sung, in seconds, at a tempo of `beatSeconds` a beat; 0 for
    // a syllable without one.
    static double sungSeconds (const juce::String& pinyin, double beatSeconds);

    // How loud a singer carries the noise of a fricative or an affricate against the vowel,
    // in dB (its steady part's RMS); nullopt for other initials, which keep their recorded
    // balance.
    static std::optional<double> sungLevel (const juce::String& pinyin);

private:
    Initials() = delete;
};
