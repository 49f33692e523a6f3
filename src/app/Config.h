#pragma once

#include "AsyncMessageBox.h"
#include "model/Settings.h"

#include <juce_core/juce_core.h>

// The settings object: reads config.json and midi.json when it is made, writes
// config.json on request and once more when it goes, and midi.json on request.
// Failures to read are shown through `showMessage`; failures to write are only logged.
class Config : public Settings
{
public:
    // The settings kept in `folder` ("~/.quillo", or another copy's own folder).
    explicit Config (MessageBoxFunction showMessage = AsyncMessageBox::show, const juce::String& folder = defaultFolder);

    static constexpr const char* defaultFolder = "~/.quillo";

    // This copy keeps its song apart from the first copy's (another copy runs).
    bool ownCopy() const { return keptFolder != defaultFolder; }
    const juce::String& folder() const { return keptFolder; }
    ~Config();

    // Writes "wavFile", "lyrics" and "midiFile" to config.json, with the choices and the
    // song file's state.
    bool save();

    // The song file the song was last opened from or saved to (empty: Untitled), the
    // digest of the song as it was then, and the song files opened last, newest first.
    juce::String songFile, songSaved;
    juce::StringArray recentSongs;

    // The song as it stands, unsaved changes and all, in the song file's form.
    juce::String workingCopyPath { "~/.quillo/song.voxlet" };

    // Replaces the content of midi.json with the text, as it is, unless it holds it
    // already (as this object last wrote it).
    bool saveScoreText (const juce::String& text);

    MessageBoxFunction showMessage;

    // How the last write of a kept file went (config.json, midi.json, the working copy):
    // while one fails, the song is not kept between starts and the window says so.
    void noteWrite (const juce::String& path, bool written);
    bool cannotKeep() const { return ! failingWrites.isEmpty(); }

private:
    void load();

    juce::String savedScoreText;
    juce::StringArray failingWrites;
    juce::String keptFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Config)
};

// Reads a settings file, creating it (and its folders) empty when missing. False, after
// a log line and a message box, when it cannot be created or is not a file.
bool readOrCreateTextFile (const juce::String& path, juce::String& text, const MessageBoxFunction& showMessage);
