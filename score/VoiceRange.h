#pragma once

#include <juce_core/juce_core.h>

// The pitches a voice model sings (MIDI numbers, the end excluded): the service refuses
// notes outside them, and the editor shows them before anything is sent.
class VoiceRange
{
public:
    static juce::Range<int> of (const juce::String& model);

    // A pitch as musicians name it: "C4" for 60, "F#2" for 42.
    static juce::String nameOf (int pitch);

private:
    VoiceRange() = delete;
};
