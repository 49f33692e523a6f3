/*
 * Tests the main view's song commands: save, new, open, open recent, reopening after the window
 * closes, failures to open or save, and export of WAV, MIDI and a mix. Helpers draw notes as one
 * undo step, capture the notes as Placed values for comparison and press shortcuts through
 * keyPressed. The fixture answers dialogs and questions from fileToChoose and answerToAsk and
 * records them in dialogs, asked and shown, which the tests assert on. Each test opens a view,
 * builds a song, runs a command, then checks the notes, lyrics, title, history and files on disk.
 */
#include "app/MainView.h"
#include "document/SongFile.h"
#include "support/MainViewFixture.h"
#include "support/MessagePump.h"
#include "support/ScoreComparisons.h"
#include "support/TestWav.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
using K = juce::KeyPress;
// Modifier used for every shortcut the tests press.
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;

// A note's start and end ticks, pitch and word, compared field by field so whole note lists can be
// checked with EXPECT_EQ and printed by operator<< when they differ.
struct Placed
{
    int start, end, pitch;
    juce::String word;

    bool operator== (const Placed& o) const { return start == o.start && end == o.end && pitch == o.pitch && word == o.word; }
};

std::ostream& operator<< (std::ostream& out, const Placed& p) { return out << "{" << p.start << ", " << p.end << ", " << p.pitch << ", " << p.word << "}"; }

// A folder nobody may write into, root included (as tests often run): made read-only and,
// for root, immutable; writable again when it goes.
struct ReadOnlyFolder
{
    // Creates the folder and marks it read-only; when running as root, also sets the immutable
    // flag with chattr, since root ignores the permission bits.
    explicit ReadOnlyFolder (const juce::File& where)
        : folder (where)
    {
        folder.createDirectory();
        folder.setReadOnly (true);

        juce::ChildProcess chattr;
        if (geteuid() == 0 && chattr.start (juce::StringArray { "chattr", "+i", folder.getFullPathName() }))
            chattr.waitForProcessToFinish (5000);

        // Tries to create a probe file: `locked` is true only if that fails, and a probe that was
        // created is deleted again.
        const auto probe = folder.getChildFile ("probe");
        locked = ! probe.create().wasOk();
        probe.deleteFile();
    }

    // Runs chattr -i whoever runs the tests, and ignores a failure to start it, then clears
    // read-only so the folder can be removed.
    ~ReadOnlyFolder()
    {
        juce::ChildProcess undo;
        if (undo.start (juce::StringArray { "chattr", "-i", folder.getFullPathName() }))
            undo.waitForProcessToFinish (5000);
        folder.setReadOnly (false);
    }

    juce::File folder;
    // False where the file system keeps no immutable flag and the tests run as root.
    bool locked = false;
};

struct SongCommandsTest : public MainViewFixture
{
    SongCommandsTest()
    {
        answerGenerations();
        songs.createDirectory();
    }

    // Notes drawn as a gesture records them: one undo step.
    static void draw (MainView& view, std::initializer_list<vocalNote> notes)
    {
        // Each note gets a new id and no previous value, i.e. an addition, and all of them go in
        // one recordStep so a single undo removes them together.
        std::vector<NoteChange> changes;
        for (const auto& note : notes)
            changes.push_back ({ view.document.newId(), std::nullopt, note });
        view.midiRegion->notePanel->edits.recordStep (changes);
        pumpMessagesFor (50);
    }

    // The notes in the panel's own order, reduced to what the tests compare.
    static std::vector<Placed> notesOf (MainView& view)
    {
        std::vector<Placed> placed;
        for (const auto& note : view.midiRegion->notePanel->noteBox.notes)
            placed.push_back ({ note->start, note->end, note->pitch, note->word });
        return placed;
    }

    static void press (MainView& view, const K& key)
    {
        // Fails the test if the view did not handle the key, then pumps 50 ms so the command's
        // follow-up messages run.
        EXPECT_TRUE (view.keyPressed (key));
        pumpMessagesFor (50);
    }

    static juce::String title (MainView& view) { return view.songCommands->title(); }

    const juce::File songs = home.file ("songs");
};

// Separator between the program's name and the song's name in the window title.
const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
} // namespace

TEST_F (SongCommandsTest, ASavedSongComesBackFromOpenRecentAndItsUnsavedEditSurvivesARestart)
{
    auto view = open();
    view->newSong();
    draw (*view, { { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1920, {}, 64 } });
    type (*view, utf8 ("你好嗎"));
    enter (*view->trackMonitor->tempoController, "90");
    enter (*view->trackMonitor->timeSignatureController, "3/4");
    view->voiceBox.setSelectedId (VoiceListLookAndFeel::femaleId, juce::sendNotificationSync);
    generate (*view);
    // An unsaved song is titled Untitled with a trailing "*".
    EXPECT_EQ (title (*view), "Voxlet" + dash + "Untitled *");

    // Ctrl+S on an Untitled song asks where to save it.
    fileToChoose = songs.getChildFile ("first");
    press (*view, K ('s', ctrl, 0));
    ASSERT_EQ (dialogs, juce::StringArray ({ "save: Save the song" }));
    const auto first = songs.getChildFile ("first.voxlet");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_EQ (title (*view), "Voxlet" + dash + "first");
    const auto saved = notesOf (*view);

    // A second song, begun without a question: nothing is unsaved.
    press (*view, K ('n', ctrl, 0));
    // The song was just saved, so New asks nothing.
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_TRUE (notesOf (*view).empty());
    draw (*view, { { 0, 960, {}, 67 } });
    EXPECT_EQ (title (*view), "Voxlet" + dash + "Untitled *");

    // Open Recent, past the question about the second song.
    ASSERT_EQ (view->songCommands->recent(), juce::StringArray ({ first.getFullPathName() }));
    // Picking the first recent item asks about the unsaved second song before opening the file.
    view->fileMenu->menuItemSelected (FileMenu::firstRecentItem, 0);
    pumpMessagesFor (100);
    EXPECT_EQ (asked, juce::StringArray ({ "Save changes to Untitled?" }));

    EXPECT_EQ (notesOf (*view), saved);
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("你好嗎"));
    EXPECT_EQ (view->tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 90.0 } }));
    EXPECT_EQ (view->timeSignatureEditor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, 3, 4 } }));
    EXPECT_EQ (view->voiceBox.getSelectedId(), VoiceListLookAndFeel::femaleId);
    // The generated WAV comes back with the song and counts as up to date.
    EXPECT_TRUE (view->wavHandler->wavReady);
    EXPECT_FALSE (view->wavHandler->isOutOfDate());
    EXPECT_EQ (title (*view), "Voxlet" + dash + "first");

    // Opening started a new history.
    EXPECT_FALSE (view->midiRegion->notePanel->edits.undo());

    // An edit, and the window closed: the next start has it, and the mark.
    press (*view, K ('a', ctrl, 0));
    press (*view, K (K::upKey));
    const auto edited = notesOf (*view);
    ASSERT_NE (edited, saved);
    EXPECT_EQ (title (*view), "Voxlet" + dash + "first *");
    // Destroying the view acts as closing the window; the next open restores the edit and the
    // unsaved mark.
    view.reset();

    view = open();
    EXPECT_EQ (notesOf (*view), edited);
    EXPECT_EQ (title (*view), "Voxlet" + dash + "first *");
    EXPECT_EQ (view->voiceBox.getSelectedId(), VoiceListLookAndFeel::femaleId);

    // Undone back to the file's notes, the mark goes.
    press (*view, K ('a', ctrl, 0));
    press (*view, K (K::downKey));
    EXPECT_EQ (title (*view), "Voxlet" + dash + "first");
}

TEST_F (SongCommandsTest, AFileThatCannotBeOpenedLeavesTheSongAsItWas)
{
    // A valid file whose format number is then raised to 7.
    auto newer = juce::JSON::parse (juce::String (R"({"format": 1, "score": {"metadata": {"ticksPerBeat": 480, "numberOfBars": 4}}})"));
    newer.getDynamicObject()->setProperty ("format", 7);

    // Three failures: truncated JSON, a newer format, and zero ticks per beat.
    const std::pair<const char*, juce::String> cases[] = {
        { "broken", "{\"format\": 1, \"score\": {\"meta" },
        { "newer", juce::JSON::toString (newer) },
        { "no ticks", R"({"format": 1, "score": {"metadata": {"ticksPerBeat": 0, "numberOfBars": 4}}})" },
    };

    auto view = open();
    view->newSong();
    draw (*view, { { 0, 480, {}, 60 } });
    type (*view, utf8 ("啊"));
    const auto before = notesOf (*view);
    const auto titleBefore = title (*view);

    // Each case must show exactly one message and leave the notes, lyrics, title and history as
    // they were; undo followed by redo restores the drawn note, so every case compares against the
    // same state.
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        shown.clear();
        const auto file = songs.getChildFile (juce::String (name) + ".voxlet");
        file.replaceWithText (text);

        view->songCommands->openFile (file);
        pumpMessagesFor (50);

        ASSERT_EQ (shown.size(), 1u);
        EXPECT_EQ (shown[0].title, "Cannot open " + file.getFileName());
        EXPECT_EQ (notesOf (*view), before);
        EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("啊"));
        EXPECT_EQ (title (*view), titleBefore);
        EXPECT_TRUE (view->midiRegion->notePanel->edits.undo()) << "the history is still there";
        EXPECT_TRUE (view->midiRegion->notePanel->edits.redo());
    }

    // `shown` still holds the last case's message, the one about zero ticks.
    EXPECT_TRUE (shown[0].message.isNotEmpty());
    EXPECT_TRUE (shown[0].message.contains ("ticks per beat"));

    // A recent song that is gone is said so and taken off the list.
    view->config.recentSongs = { songs.getChildFile ("gone.voxlet").getFullPathName() };
    shown.clear();
    view->fileMenu->menuItemSelected (FileMenu::firstRecentItem, 0);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0].message.contains ("no longer at"));
    EXPECT_TRUE (view->songCommands->recent().isEmpty());
    EXPECT_EQ (notesOf (*view), before);
}

TEST_F (SongCommandsTest, NewAndOpenAskFirstAndEachAnswerDoesWhatItSays)
{
    auto view = open();
    view->newSong();
    draw (*view, { { 0, 480, {}, 60 } });
    const auto drawn = notesOf (*view);

    // Cancel: nothing happens.
    answerToAsk = 0;
    press (*view, K ('n', ctrl, 0));
    EXPECT_EQ (asked.size(), 1);
    EXPECT_EQ (notesOf (*view), drawn);

    // Save: the song is saved where the dialog says, then the new one begins.
    answerToAsk = 1;
    fileToChoose = songs.getChildFile ("kept.voxlet");
    // Saving from the question writes to fileToChoose before the new song begins.
    press (*view, K ('n', ctrl, 0));
    EXPECT_EQ (asked.size(), 2);
    ASSERT_TRUE (fileToChoose.existsAsFile());
    EXPECT_TRUE (notesOf (*view).empty());
    EXPECT_EQ (title (*view), "Voxlet" + dash + "Untitled");

    // Don't Save, then Open of the saved one by the dialog.
    draw (*view, { { 0, 960, {}, 70 } });
    answerToAsk = 2;
    // After Don't Save the open dialog returns the same file, so the saved note at pitch 60 comes
    // back.
    press (*view, K ('o', ctrl, 0));
    EXPECT_EQ (asked.size(), 3);
    EXPECT_EQ (dialogs[dialogs.size() - 1], "open: Open a song");
    EXPECT_EQ (notesOf (*view).size(), 1u);
    EXPECT_EQ (notesOf (*view)[0].pitch, 60);
    EXPECT_EQ (title (*view), "Voxlet" + dash + "kept");

    // A song file dropped on the roll opens as Open does.
    draw (*view, { { 960, 1440, {}, 72 } });
    // Dropping a song file raises the same question, a fourth time, and replaces the drawn note
    // with the file's single note.
    view->midiRegion->filesDropped ({ fileToChoose.getFullPathName() }, 10, 10);
    pumpMessagesFor (100);
    EXPECT_EQ (asked.size(), 4);
    EXPECT_EQ (notesOf (*view).size(), 1u);
    EXPECT_EQ (view->state.get(), StateController::loaded);
}

TEST_F (SongCommandsTest, SavingWhereNothingCanBeWrittenSaysWhyAndLosesNothing)
{
    ReadOnlyFolder locked (home.file ("locked"));

    // As root without an immutable flag nothing can be locked, so the test is skipped.
    if (! locked.locked)
        GTEST_SKIP() << "no folder here can be made unwritable for root";

    auto view = open();
    view->newSong();
    draw (*view, { { 0, 480, {}, 60 } });

    fileToChoose = locked.folder.getChildFile ("song.voxlet");
    // The save fails: one message, no file written, and the song stays unsaved with its note.
    press (*view, K ('s', ctrl, 0));

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Cannot save song.voxlet");
    EXPECT_TRUE (shown[0].message.contains ("cannot be written to")) << shown[0].message;
    EXPECT_FALSE (fileToChoose.exists());
    EXPECT_EQ (title (*view), "Voxlet" + dash + "Untitled *");
    EXPECT_EQ (notesOf (*view).size(), 1u);

    // The working copy still has the unsaved song, once the window is closed.
    view.reset();
    SongFile::Contents kept;
    // The working copy lives in the home folder and is readable as a song file holding the single
    // drawn note.
    ASSERT_EQ (SongFile::read (home.file (".quillo/song.voxlet").loadFileAsString(), kept), "");
    EXPECT_EQ (kept.score.instruments[0].notes.size(), 1);
}

TEST_F (SongCommandsTest, ExportWavAndMidiWriteWhereTheDialogSays)
{
    auto view = open();
    view->newSong();
    draw (*view, { { 0, 480, {}, 60 }, { 480, 960, {}, 62 } });
    type (*view, utf8 ("你好"));

    // Without a WAV there is nothing to export yet.
    EXPECT_FALSE (view->songCommands->canExportWav());
    generate (*view);

    // "take" is chosen without an extension; the export writes take.wav.
    fileToChoose = songs.getChildFile ("take");
    view->fileMenu->menuItemSelected (FileMenu::exportWavItem, 0);
    const auto wavOut = songs.getChildFile ("take.wav");
    // WAV export finishes asynchronously, so messages are pumped for up to 5000 ms until
    // exportedFile names the new file.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->exportedFile == wavOut.getFullPathName(); }, 5000));
    juce::MemoryBlock written;
    ASSERT_TRUE (wavOut.loadFileAsData (written));
    // The exported file has the same bytes as the WAV the generation returned.
    EXPECT_EQ (written, generatedWav);

    fileToChoose = songs.getChildFile ("melody.mid");
    view->fileMenu->menuItemSelected (FileMenu::exportMidiItem, 0);
    EXPECT_EQ (view->exportedFile, fileToChoose.getFullPathName());
    // MIDI export finishes before the call returns, and the file begins with the standard MIDI
    // header chunk.
    EXPECT_TRUE (fileToChoose.loadFileAsString().startsWith ("MThd"));
    EXPECT_EQ (dialogs, juce::StringArray ({ "save: Export WAV", "save: Export MIDI" }));
    EXPECT_TRUE (shown.empty());
}

// With an accompaniment, Export WAV can write the mix as heard: the vocal and the parts
// (or the backing track) together, in stereo; the vocal alone stays as it was.
TEST_F (SongCommandsTest, ExportWavWithAccompanimentWritesTheMixAsHeard)
{
    auto view = open();
    view->newSong();
    draw (*view, { { 0, 480, {}, 60 }, { 480, 960, {}, 62 } });
    type (*view, utf8 ("你好"));
    generate (*view);
    // No accompaniment yet, so no mix to offer.
    EXPECT_FALSE (view->songCommands->canExportMix()) << "a mix offered without an accompaniment";

    const auto readWav = [] (const juce::File& file) {
        // Reads every channel and sample of a WAV; an unreadable file gives an empty buffer.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> samples;
        if (reader != nullptr)
        {
            samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
        }
        return samples;
    };

    // A backing track: a 1 kHz tone from half a second in.
    const auto backing = songs.getChildFile ("band.wav");
    juce::ChildProcess sox;
    // sox writes 1 second of a 1000 Hz sine at volume 0.4, stereo at 44100 Hz, after 0.5 seconds
    // of silence, so the file lasts 1.5 seconds.
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-n", "-r", "44100", "-c", "2", backing.getFullPathName(), "synth", "1", "sine", "1000", "vol", "0.4", "pad", "0.5", "0" }));
    sox.waitForProcessToFinish (10000);
    // Dropping the WAV on the roll makes it the backing track, after which a mix can be exported.
    view->midiRegion->filesDropped ({ backing.getFullPathName() }, 100, 100);
    pumpMessagesFor (50);
    ASSERT_TRUE (view->songCommands->canExportMix());

    fileToChoose = songs.getChildFile ("mix");
    view->fileMenu->menuItemSelected (FileMenu::exportMixItem, 0);
    const auto mixOut = songs.getChildFile ("mix.wav");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->exportedFile == mixOut.getFullPathName(); }, 10000));
    EXPECT_TRUE (shown.empty());

    const auto mix = readWav (mixOut);
    const auto vocal = readWav (juce::File (view->wavHandler->wavPath));
    ASSERT_EQ (mix.getNumChannels(), 2);
    // The mix is stereo and at least as long as the vocal.
    ASSERT_GE (mix.getNumSamples(), vocal.getNumSamples());

    // Less the vocal, what is left is the backing track at its level (0.7 of 0.4).
    const auto level = (float) view->config.accompanimentVolume;
    float before = 0.0f, during = 0.0f;
    // Channel 0 of the mix minus the vocal leaves the backing track; the loop covers only the
    // vocal's length and keeps the largest leftover before and after sample 22000.
    for (int i = 0; i < vocal.getNumSamples(); ++i)
    {
        const auto rest = std::abs (mix.getSample (0, i) - vocal.getSample (0, i));
        (i < 22000 ? before : during) = juce::jmax (i < 22000 ? before : during, rest);
    }
    // 22000 samples at 44100 Hz is just under the 0.5 s of silence, so the part before it must be
    // near zero and the rest must peak at 0.4 times the level.
    EXPECT_LT (before, 0.001f);
    EXPECT_NEAR (during, 0.4f * level, 0.01f);
}
