#pragma once

#include "Initials.h"

#include <juce_core/juce_core.h>

#include <vector>

// An unvoiced initial consonant at its sung length, from its recorded samples: a stop is a
// closure (silence) and then its burst and aspiration; a fricative or an affricate keeps
// its onset (an affricate's burst) and its passage into the vowel as recorded, and its noise
// is held between them by grains taken at random from the steady middle of the noise,
// which never repeat audibly as a loop would. Shorter than recorded, the consonant keeps
// its onset and its end and loses its middle.
class ConsonantSynth
{
public:
    // `spoken` holds the consonant, `length` samples are wanted; the result ends where the
    // vowel begins.
    static std::vector<float> sing (const std::vector<float>& spoken, Initials::Kind kind, int length, double sampleRate, juce::Random& random);

    // The RMS of the consonant's noise where it is at least a third of its loudest.
    static float noiseLevel (const std::vector<float>& spoken, double sampleRate);

private:
    ConsonantSynth() = delete;
};
