#pragma once

#include "PhraseSynth.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

// The syllables phrases are sung from: each distinct syllable spoken by espeak-ng once per
// voice and pitch setting for the whole process, given a singer's spectral tilt, its pitch
// measured and its periods marked. Renders share them, so a score sung again after an
// edit speaks only syllables it never had; the least recently used go beyond a bound.
class SyllableStore
{
public:
    // Syllables kept at most (some 30 kB each).
    static constexpr size_t capacity = 4000;

    static SyllableStore& shared();

    // The espeak-ng pitch setting (0..100, in steps of ten) nearest `frequency` for the
    // voice, so the shift left to the phrase stays small; -1 when the voice cannot speak.
    int settingFor (const juce::String& voice, double frequency);

    // The syllable, or the neutral vowel when espeak-ng cannot speak it; nullptr when it
    // cannot speak at all.
    std::shared_ptr<const SourceSyllable> sung (const juce::String& voice, const juce::String& pinyin, int setting);

    // Forgets every syllable (they are spoken again when next needed).
    void clear();

    // Notes without a reading are sung on this neutral vowel, so no note goes silent.
    static constexpr const char* neutralSyllable = "a1";

private:
    std::shared_ptr<const SourceSyllable> get (const juce::String& voice, const juce::String& pinyin, int setting);
    std::shared_ptr<const SourceSyllable> speak (const juce::String& voice, const juce::String& pinyin, int setting);

    struct Entry
    {
        std::shared_ptr<const SourceSyllable> syllable; // nullptr: espeak-ng could not speak it
        juce::uint64 used = 0;
    };

    std::mutex lock;
    std::map<juce::String, Entry> syllables; // guarded by `lock`
    std::map<juce::String, double> referenceFrequencies; // by voice, guarded by `lock`
    juce::uint64 uses = 0; // guarded by `lock`
};
