#pragma once

#include "score/createVocalRequest.h"

#include <juce_core/juce_core.h>

// The limits a score must keep to be rendered. Shared by the renderer and the service,
// which returns the message as its error document.
class ScoreValidator
{
public:
    static constexpr int maxTicksPerBeat = 32767;
    static constexpr double maxTempo = 1000.0;
    static constexpr int maxNumerator = 255;
    static constexpr int maxNotes = 10000;
    static constexpr double maxSeconds = 15.0 * 60.0;
    // The largest score document read, by the renderer's tool and by the service.
    static constexpr juce::int64 maxDocumentBytes = 4 * 1024 * 1024;

    // An empty string when the score can be rendered, otherwise the first fault, naming
    // the field and the note index.
    static juce::String check (const createVocalRequest& request);

    // The same, and for faults a user can mend by shortening the song (too long, too many
    // notes) the reason in their words (Traditional Chinese) in `userMessage`.
    static juce::String check (const createVocalRequest& request, juce::String& userMessage);

    // The first note whose `reading` is no Mandarin syllable, as `check` names faults, with
    // the reason in the user's words in `userMessage`; empty when every reading is sound.
    static juce::String badReading (const createVocalRequest& request, juce::String& userMessage);

    // The first note whose own vibrato or portamento is out of its range, or the first
    // point of the song's curves out of its range, named the same way (the key's path, the
    // range and the value), with the reason in the user's words.
    static juce::String badExpression (const createVocalRequest& request, juce::String& userMessage);

    // The first point of the song's curves before its start or out of its curve's range
    // (the curve's key, the point's index and the value), with the reason in the user's words.
    static juce::String badCurve (const expressionCurves& curves, juce::String& userMessage);

    // The pitches a voice sings at their pitch (end excluded); the voice is in tune to
    // within 10 cents over the middle of it (male 36 to 84, female 48 to 96) and within 25
    // cents over the rest.
    static juce::Range<int> singableRange (const juce::String& model);

    // Where the rendered file ends: the last note's end plus the tail, in seconds.
    static double lengthInSeconds (const createVocalRequest& request);

private:
    ScoreValidator() = delete;
};
