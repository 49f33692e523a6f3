#pragma once

#include "Config.h"
#include "roll/NotePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The song's counts and warnings beside the lyrics, the program's version, and the line
// at the bottom naming the song's MIDI file or the last export. Lets the mouse through.
class SongStatus : public juce::Component
{
public:
    SongStatus (const SongDocument& document, const NotePanel& notes, const Config& config, const juce::String& exportedFile, const juce::String& liveProblem, const juce::String& version);

    void paint (juce::Graphics& g) override;

private:
    const SongDocument& document;
    const NotePanel& notes;
    const Config& config;
    const juce::String& exportedFile;
    const juce::String& liveProblem;
    const juce::String& version;
};
