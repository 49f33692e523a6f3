#pragma once

#include "RecordedSyllable.h"

#include <string>
#include <vector>

// A recorded syllable, cleaned and at the voice's rate, taken apart: where its sound
// begins and ends, its initial consonant (noise, burst or nasal), the onset glide, the
// vowel's steady part and its ending (an offglide, or a final nasal); its pitch frame by
// frame, its envelopes and its noise by band.
class SyllableAnalyser
{
public:
    static constexpr double hopSeconds = 0.005;

    // `name` is the toneless pinyin it was read as ("zhong").
    static RecordedSyllable analyse (const std::vector<float>& samples, double sampleRate, const std::string& name);

    // The final of a toneless syllable as it is said, whatever the spelling: "yan" gives
    // "ian", "wei" "uei", "ju" "v", "zhong" "ong".
    static std::string finalOf (const std::string& name);

    // Whether the final begins with a medial glide (i, u or ü before another vowel).
    static bool hasMedial (const std::string& name);

    // Whether it ends in a nasal (-n, -ng) after a vowel.
    static bool hasNasalCoda (const std::string& name);

private:
    SyllableAnalyser() = delete;
};
