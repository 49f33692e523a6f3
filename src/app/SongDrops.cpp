/*
 * Routes a list of dropped files by its first entry: a song file goes to onSongFile, a playable
 * audio file to onAudioFile, and anything else starts a conversion. The state is set to
 * converting, the file is read into the converter's MIDI data, and the converter's request is
 * started whatever the read gave. restore() puts back the last session's MIDI path and saved
 * score.
 */
#include "SongDrops.h"

#include "audio/BackingTrack.h"
#include "score/Diagnostics.h"

SongDrops::SongDrops (StateController& s, MidiConverter& c, SongDocument& d, Settings& se)
    : state (s)
    , converter (c)
    , document (d)
    , settings (se)
{
}

void SongDrops::drop (const juce::StringArray& files)
{
    // A drop during a conversion is ignored, so the request under way keeps its data.
    if (state.get() == StateController::converting)
    {
        Diagnostics::write ("midi is loading, stop");
        return;
    }

    // Without onSongFile set, a song file falls through to conversion.
    if (! files.isEmpty() && juce::File::createFileWithoutCheckingPath (files[0]).hasFileExtension (".voxlet") && onSongFile)
    {
        onSongFile (juce::File (files[0]));
        return;
    }

    if (! files.isEmpty() && BackingTrack::canPlay (juce::File::createFileWithoutCheckingPath (files[0])) && onAudioFile)
    {
        onAudioFile (juce::File (files[0]));
        return;
    }

    if (onDropStarting)
        onDropStarting();

    state.set (StateController::converting);

    if (onConverting)
        onConverting();

    const auto path = files.isEmpty() ? juce::String() : files[0];
    droppedName = juce::File::createFileWithoutCheckingPath (path).getFileName();
    converter.lyricsAtDrop = document.lyrics();
    converter.midiData.reset();

    const auto file = Settings::resolve (path);

    // An unreadable file still goes to the converter, which answers with its error.
    if (path.isEmpty() || ! file.exists())
    {
        Diagnostics::write ("midi file not found");
    }
    else if (file.isDirectory() || ! file.loadFileAsData (converter.midiData) || (juce::int64) converter.midiData.getSize() < file.getSize())
    {
        converter.midiData.reset();
        Diagnostics::write ("failed to load midi file");
    }
    else
    {
        converter.midiFile = file;
    }

    converter.startRequest();
}

void SongDrops::restore()
{
    droppedName = {};
    converter.midiFile = Settings::resolve (settings.midiFile);

    // A saved score without instruments counts as no score.
    if (! settings.score.instruments.isEmpty())
        converter.applyConvertedScore (settings.score, document.lyrics());
}
