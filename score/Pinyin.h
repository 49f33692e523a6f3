#pragma once

#include <juce_core/juce_core.h>

// Mandarin readings as a user types them and as the renderer sings them. The renderer's
// form is numbered pinyin in lower case, ü written "v" and the neutral tone 5 ("hang2",
// "lv4", "ma5"); users type tone marks ("háng"), numbers ("hang2", "ma0"), ü as "ü", "v"
// or "u:", or no tone at all (the neutral tone).
class Pinyin
{
public:
    // The renderer's form of a typed reading, or an empty string when it is not one of
    // the syllables Mandarin has or has a tone past 5.
    static juce::String toNumbered (const juce::String& typed);

    // Whether `reading` is already in the renderer's form.
    static bool isNumbered (const juce::String& reading);

    // A reading in the renderer's form with its tone marked ("hang2" to "háng", "lv4" to
    // "lǜ", the neutral tone unmarked), for showing.
    static juce::String withToneMark (const juce::String& numbered);

    // Every syllable of standard Mandarin without its tone, ü written "v" ("lve").
    static juce::StringArray syllables();

private:
    Pinyin() = delete;
};
