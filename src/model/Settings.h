#pragma once

#include "score/midiConverterResult.h"

#include <juce_core/juce_core.h>

// The settings record: where the program keeps its files, where the service is, the
// three values that persist between runs and the score saved by the previous run.
// Every layer reads and writes these fields directly, on the message thread; the
// application's Config loads and saves them.
struct Settings
{
    // Attempts of the poll and version requests.
    int retryLimit = 3;

    // Stored in the "~/" form; resolve() turns them into files.
    juce::String configPath { "~/.quillo/config.json" };
    juce::String midiPath { "~/.quillo/midi.json" };
    juce::String resultFolder { "~/Documents/quillo/" };

    // The service's base URL; endpoint paths are appended to it as they are.
    juce::String baseUrl;

    juce::String midiFile;
    juce::String wavFile;
    juce::String lyrics;

    // What the last WAV was rendered from (a digest of its request), so it is known to be
    // out of date after a restart too; empty when not known.
    juce::String wavScore;

    // A generation under way when the program closed: its job at the service (which goes on
    // rendering it) and the digest of its request; empty when none.
    juce::String generatingJob, generatingScore;

    // The user's choices, kept between runs: the voice model, the grid's item and the edit
    // mode ("draw" or "select"); empty or 0 when never chosen.
    juce::String voice;
    int grid = 0;
    juce::String editMode;

    // Switches beside generate: the song rendered again in the background after each
    // edit, notes sounded as they are drawn, and a click on each beat while playing.
    bool liveRendering = true;
    bool notePreview = true;
    bool metronome = false;

    // The accompaniment of a dropped file: heard or not, and how loud (0 to 1).
    bool accompanimentOn = true;
    double accompanimentVolume = 0.7;

    // The score read from the score file at start; nothing changes it afterwards.
    midiConverterResult score;

    // A path beginning with "~/" is relative to the user's home folder; an empty or other
    // relative path names no file.
    static juce::File resolve (const juce::String& path)
    {
        if (path.startsWith ("~/"))
            return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (path.substring (2));

        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // A new result file in the result folder: the MIDI file's name, "_" and the smallest
    // free number from 0 to 999, then the extension (".wav", ".mid").
    juce::File nextResultFile (const juce::String& extension) const
    {
        const auto folder = resolve (resultFolder);
        // A song that came from no file is "untitled", as its window says.
        const auto baseName = midiFile.isEmpty() ? juce::String ("untitled") : juce::File::createFileWithoutCheckingPath (midiFile).getFileNameWithoutExtension();

        int n = 0;

        while (n < 1000 && folder.getChildFile (baseName + "_" + juce::String (n) + extension).exists())
            ++n;

        return folder.getChildFile (baseName + "_" + juce::String (n) + extension);
    }
};
