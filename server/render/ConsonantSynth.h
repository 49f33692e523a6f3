#pragma once

#include "Initials.h"

#include <juce_core/juce_core.h>

#include <vector>

// An unvoiced initial consonant at its sung length, from the samples espeak-ng spoke it
// with: a stop gets a longer closure before its burst; a fricative or an affricate keeps
// its onset (an affricate's burst) and its passage into the vowel as spoken, and its noise
// is held between them by grains taken at random from the steady middle of the noise,
// which never repeat audibly as a loop would. Shorter than spoken, the consonant keeps
// its end.
class ConsonantSynth
{
public:
    // `spoken` holds the consonant, `length` samples are wanted; the result ends where the
    // vowel begins.
    static std::vector<float> sing (const std::vector<float>& spoken, Initials::Kind kind, int length, double sampleRate, juce::Random& random);

    // Lifts the noise by 6 dB an octave above 1.5 kHz (a first-order shelf), in place.
    static void brighten (std::vector<float>& spoken, double sampleRate);

    // Takes away what lies under the noise of a fricative or an affricate: espeak-ng puts
    // a hum at its own pitch under some (j, zh), which would sound at the wrong pitch
    // before the vowel. In place.
    static void clearHum (std::vector<float>& spoken, double sampleRate);

    // The RMS of the consonant's noise where it is at least a third of its loudest.
    static float noiseLevel (const std::vector<float>& spoken, double sampleRate);

private:
    ConsonantSynth() = delete;
};
