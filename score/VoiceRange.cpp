/*
 * Gives each voice model its pitch range and names MIDI pitches by letter and octave.
 */
#include "VoiceRange.h"

#include "createVocalRequest.h"

juce::Range<int> VoiceRange::of (const juce::String& model) { return model == kFemaleVoiceModel ? juce::Range<int> (36, 109) : juce::Range<int> (28, 109); }

juce::String VoiceRange::nameOf (int pitch)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The octave rounds down for negative pitches, so -1 gives B-2.
    return juce::String (names[((pitch % 12) + 12) % 12]) + juce::String (pitch / 12 - 1 - (pitch < 0 && pitch % 12 != 0 ? 1 : 0));
}
