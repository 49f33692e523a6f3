#pragma once

#include "score/createVocalRequest.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>

class PhraseCache;
class ShapingPool;

// How a score is sung beyond what it says itself.
struct RenderOptions
{
    bool vibrato = true; // and the slow drift of held notes
    bool glide = true;
    // The voice's breathiness, tension and gender (0 to 1, 0.5 the voice as it is) for the
    // notes that do not set their own.
    double breathiness = 0.5, tension = 0.5, gender = 0.5;
    // Phrases sung before are taken from here, and new ones kept in it.
    PhraseCache* cache = nullptr;
    // The threads phrases are sung on; the process's shared pool when none is given.
    ShapingPool* pool = nullptr;
};

// Sings a score: each note's word as a Mandarin syllable on the note's pitch, its vowel
// starting on the note's start time. Notes that follow each other closely are sung as one
// phrase, one continuous line with glides between the notes and vibrato on long ones; the
// phrases are mixed into one 44.1 kHz mono vocal.
class VocalRenderer
{
public:
    static constexpr double outputSampleRate = 44100.0;
    static constexpr double tailSeconds = 0.5;
    static constexpr double peakDecibels = -1.0;

    // What render() returns when `cancelled` was set while it ran.
    static constexpr const char* cancelledMessage = "the render was cancelled";

    using Options = RenderOptions;

    // Renders into `vocal` (one channel). Returns an empty string, or the reason the score
    // cannot be rendered. Setting `cancelled` ends the render after the phrase in hand.
    static juce::String render (const createVocalRequest& request, juce::AudioBuffer<float>& vocal, const std::atomic<bool>* cancelled = nullptr, const Options& options = {});

    // Renders and writes a 16-bit PCM WAV. A regular file (or a new path) is replaced
    // whole: nothing is written when it fails, and an earlier file stays as it was.
    // Anything else there (a pipe, a device, a link to one) is written to as it is.
    static juce::String renderToFile (const createVocalRequest& request, const juce::File& target, const std::atomic<bool>* cancelled = nullptr, const Options& options = {});

    // The syllable a word is sung on when it stands alone (in a score each is read in the
    // context of the words around it).
    static juce::String syllableFor (const juce::String& word);

    // The syllables a score's notes are sung on, in the order of their starts.
    static std::vector<juce::String> syllablesOf (const createVocalRequest& request);

private:
    VocalRenderer() = delete;
};
