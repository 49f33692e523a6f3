#pragma once

#include "document/SongDocument.h"
#include "import/MidiConverter.h"
#include "model/Settings.h"
#include "model/StateController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Files dropped on the roll: a song file is opened, anything else goes to the converter
// as a MIDI file, with the lyrics as they stand. Also puts back the score the last
// session saved.
class SongDrops
{
public:
    SongDrops (StateController& state, MidiConverter& converter, SongDocument& document, Settings& settings);

    // A song file was dropped: open it.
    // The name of the file last dropped for conversion; empty for the last session's score.
    juce::String droppedName;

    std::function<void (const juce::File&)> onSongFile;

    // An audio file was dropped: the song's backing track.
    std::function<void (const juce::File&)> onAudioFile;

    // A MIDI file's conversion starts: first `onDropStarting`, then, with the state
    // converting, `onConverting` (the notes hide until the score arrives).
    std::function<void()> onDropStarting;
    std::function<void()> onConverting;

    void drop (const juce::StringArray& files);

    // The score the settings hold, handed to the converter's score callback as a
    // conversion would; nothing when none was saved.
    void restore();

private:
    StateController& state;
    MidiConverter& converter;
    SongDocument& document;
    Settings& settings;
};
