#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// How sung characters are read: by the word they stand in. A run of characters is cut into
// the most probable words of the phrase table (libchewing's Taiwanese phrases and their
// frequencies); a word's characters take its readings, a character no word covers takes
// its own. Then the changes a singer makes: 一 and 不 before the next syllable's tone, 地
// after a doubled word (慢慢地), 得 as "must" after a pronoun (我得走).
class Readings
{
public:
    // The readings (numbered pinyin, "hao3") of characters read as one context: the words of
    // consecutive notes. A character outside the sung range reads as "", and a held
    // syllable ("-") as "" without parting the words on either side.
    static std::vector<juce::String> ofRun (const std::vector<juce::juce_wchar>& run);

    // The readings a sung character has: its own reading first, then the phrase table's
    // readings of it alone, most frequent first; none outside the sung range.
    static std::vector<juce::String> choicesFor (juce::juce_wchar character);

    // The readings of a line's sung characters (see isSungCharacter); anything else between
    // them (punctuation, spaces, Latin letters) ends a word.
    static std::vector<juce::String> ofLine (const juce::String& line);

private:
    Readings() = delete;
};
