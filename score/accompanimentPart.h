#pragma once

#include <juce_core/juce_core.h>

// A note of the accompaniment, as played by a General MIDI instrument.
struct accompanimentNote
{
    int start = 0;
    int end = 0;
    int pitch = 60;
    int velocity = 100;
};

// One part of a dropped MIDI file that is not the sung melody: its notes on one channel
// of one track, with the General MIDI program (0-127) they are played with and the
// channel (1-16; 10 is the drum kit) they came on.
struct accompanimentPart
{
    static constexpr int drumChannel = 10;

    int program = 0;
    int channel = 1;
    juce::String name;
    juce::Array<accompanimentNote> notes;
};
