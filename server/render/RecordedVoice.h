#pragma once

#include "PhraseSynth.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>

// The recorded syllables every voice sings from, analysed at build time into one voice
// file inside the program, read on the first render (never on the message thread). A
// syllable the recordings lack is built from the nearest recorded initial and final.
class RecordedVoice
{
public:
    // The voice in the program, loaded on first use by whichever thread asks.
    static const RecordedVoice& shared();

    // A voice from a voice file's bytes.
    RecordedVoice (const char* bytes, size_t size);

    // The voice in the program read anew, as shared() reads it the first time.
    static std::unique_ptr<RecordedVoice> fromProgram();

    // The memory its syllables take.
    size_t bytes() const;

    // Why the voice could not be read, or empty.
    const juce::String& error() const { return failure; }

    double sampleRate() const { return rate; }

    // Tells voice files apart (a digest of the file), so what was sung from another is
    // never taken for this one's.
    const juce::String& identity() const { return digest; }

    // The syllable a numbered-pinyin reading is sung on, whatever its tone: its recording,
    // or one built from others, or the neutral vowel when it is no Mandarin syllable;
    // nullptr only when the voice did not load.
    std::shared_ptr<const SourceSyllable> sung (const juce::String& pinyin) const;

    // Where a syllable the recordings lack takes its initial and its final from; empty
    // strings for a recorded one.
    struct Parts
    {
        juce::String initialFrom, finalFrom;
    };
    Parts partsOf (const juce::String& toneless) const;

    bool isRecorded (const juce::String& toneless) const { return recorded.count (toneless) > 0; }

    // Notes without a reading are sung on this neutral vowel, so no note goes silent.
    static constexpr const char* neutralSyllable = "a1";

private:
    std::shared_ptr<const SourceSyllable> built (const juce::String& toneless) const;

    double rate = 0.0;
    juce::String failure, digest;
    std::map<juce::String, std::shared_ptr<const SourceSyllable>> recorded;

    mutable std::mutex lock;
    mutable std::map<juce::String, std::shared_ptr<const SourceSyllable>> made; // guarded by `lock`
};
