#pragma once

#include "PhraseSynth.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

// The syllables phrases are sung from: each distinct syllable spoken by espeak-ng once per
// voice for the whole process, at one steady pitch, its pitch measured and its envelopes
// analysed. A sung syllable's pitch comes from its note and its tone is the melody's, so a
// syllable is spoken in the first tone whatever tone it is read with, and every pitch
// and tone of it shares one entry. Renders share them, so a score sung again after an edit
// speaks only syllables it never had; the least recently used go beyond a bound.
class SyllableStore
{
public:
    // Syllables kept at most (Mandarin has about 410 without their tones; some 150 kB each).
    static constexpr size_t capacity = 1000;

    // The pitch setting (0..100) espeak-ng speaks at: its voice's own, low and steady, so
    // the harmonics sample the envelope closely.
    static constexpr int speakingPitch = 50;

    static SyllableStore& shared();

    // The syllable (numbered pinyin), or the neutral vowel when espeak-ng cannot speak it;
    // nullptr when it cannot speak at all.
    std::shared_ptr<const SourceSyllable> sung (const juce::String& voice, const juce::String& pinyin);

    // Forgets every syllable (they are spoken again when next needed).
    void clear();

    // Notes without a reading are sung on this neutral vowel, so no note goes silent.
    static constexpr const char* neutralSyllable = "a1";

private:
    std::shared_ptr<const SourceSyllable> get (const juce::String& voice, const juce::String& spoken);
    std::shared_ptr<const SourceSyllable> speak (const juce::String& voice, const juce::String& spoken);

    struct Entry
    {
        std::shared_ptr<const SourceSyllable> syllable; // nullptr: espeak-ng could not speak it
        juce::uint64 used = 0;
    };

    std::mutex lock;
    std::map<juce::String, Entry> syllables; // guarded by `lock`
    juce::uint64 uses = 0; // guarded by `lock`
};
