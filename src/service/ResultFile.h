#pragma once

#include "model/Settings.h"

#include <juce_core/juce_core.h>

// Result files (WAVs, exported MIDI files) are numbered in a folder that several editors
// may share, so a number is taken by creating its file, which succeeds for one only.
class ResultFile
{
public:
    // Creates the next free result file with this extension (".wav", ".mid") empty and
    // returns it, making the result folder if needed; a file that does not exist when no
    // number is free or the folder cannot be written.
    static juce::File claim (const Settings& settings, const juce::String& extension);

private:
    ResultFile() = delete;
};
