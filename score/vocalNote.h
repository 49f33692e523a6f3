#pragma once

#include "notePortamento.h"
#include "noteVibrato.h"

#include <juce_core/juce_core.h>

#include <optional>

// One sung note; `word` is a single character, or empty while the note has no lyric yet.
// The expression keys (0 to 1) are absent unless set: absent sings as 0.5, the voice as it
// is. Breathiness is the share of breath in the voice, tension how pressed and bright it
// is, gender the vocal tract's size (above 0.5 larger: lower resonances, a deeper, more
// masculine voice; below, smaller and brighter). `reading` is the syllable the user chose
// for the note (numbered pinyin, "hang2"); empty, the renderer reads the word itself.
struct vocalNote
{
    int start = 0;
    int end = 0;
    juce::String word;
    int pitch = 0;
    std::optional<double> breathiness {}, tension {}, gender {};
    juce::String reading {};
    std::optional<noteVibrato> vibrato {};
    std::optional<notePortamento> portamento {};
};
