#pragma once

#include "document/SongFile.h"
#include "FileDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainView;

// The song as a file: New, Open, Open Recent, Save, Save As and the two exports, the
// window title with its unsaved mark, the question before a song with unsaved changes is
// left, and the working copy that keeps those changes across a restart.
class SongCommands
{
public:
    static constexpr int recentKept = 8;

    explicit SongCommands (MainView& view);
    ~SongCommands();

    // "Voxlet — NAME" ("Untitled" before the song has a file), with " *" while the song
    // differs from its file.
    juce::String title() const;
    std::function<void()> onTitleChanged;

    // The song's name: its file's name without the extension, or "Untitled".
    juce::String name() const;
    bool isModified() const { return digest != savedDigest(); }

    // The song changed: the main view saves it and has it judged once the turn's changes
    // are all made.
    void songChanged();

    // Judges the song as it now stands (`requestText`, the score as the main view saves
    // it, with the rest of the song): the mark, and the working copy due.
    void judge (const juce::String& requestText);

    // What songChanged() left for later, done now.
    void settle();

    // The working copy, written when the song changed since it last was (every second,
    // and when the view goes).
    void writeWorkingCopy();

    // At start, after the score is back from the score file: the working copy gives the
    // notes their ids and kept keys again when it holds the same notes.
    void restoreWorkingCopy();

    void newSong();
    void open();
    void openRecent (const juce::File& file);
    void save (std::function<void()> then = {});
    void saveAs (std::function<void()> then = {});
    void exportWav();

    // The vocal mixed with the accompaniment or the backing track, as heard.
    void exportMix();
    void exportMidi();

    // "export midi": the score as a MIDI file in the result folder, named as the WAV files are.
    void exportMidiToResultFolder();

    // Opens a song file as Open does once it is chosen; a song with unsaved changes is
    // asked about first.
    void openFile (const juce::File& file);

    juce::StringArray recent() const;
    bool canExportWav() const;
    bool canExportMix() const;
    bool canExportMidi() const;

    // Asks whether to save first: 1 Save, 2 Don't Save, 0 Cancel. Tests answer it.
    std::function<void (const juce::String& message, std::function<void (int)> answer)> ask;

    // Lets the user choose a file (`saving`: a name to write to); nothing is called when
    // the dialog is dismissed. Tests may answer it; by default it is the framework's own
    // file dialog.
    std::function<void (bool saving, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> chosen)> chooseFile;

    // The framework's own file dialog, chooseFile()'s default.
    void chooseWithDialog (bool saving, const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> chosen);

private:
    // Runs `write` off the message thread; the line under the roll names the file written,
    // a box says when it could not be.
    void exportInBackground (const juce::File& target, std::function<bool()> write);

    // Writes the score as MIDI to `target`, shown on the status line; a failure is told
    // under `errorTitle`.
    bool writeMidi (const juce::File& target, const juce::String& errorTitle);
    SongFile::Contents contents() const;
    juce::String digestOf (const juce::String& requestText) const;
    juce::String savedDigest() const;

    // Runs `action` once the user has said what to do with unsaved changes.
    void whenLeaving (std::function<void()> action);

    // Reads and puts the song in place; false (after saying why) when it cannot.
    bool load (const juce::File& file);
    bool write (const juce::File& file);
    void remember (const juce::File& file);
    void titleMayHaveChanged();
    juce::File startFolder() const;

    MainView& view;
    FileDialog dialog;
    juce::String digest, shownTitle;
    bool workingCopyDue = false;
};
