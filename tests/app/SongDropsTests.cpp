/*
 * Tests how SongDrops handles dropped files and restores a saved score. Depending on the state and
 * the file type, a drop is refused, passed to a MidiConverter or opened as a song. The fixture
 * routes the converter's onError and the drops' onConverting and onSongFile callbacks into its own
 * fields, so each test can check what happened. Conversion runs on the converter's thread and
 * reports errors through the message loop, so tests pump messages to wait for them.
 */
#include "app/SongDrops.h"
#include "support/Capture.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
struct SongDropsTest : public testing::Test
{
    SongDropsTest()
    {
        // The converter reports errors asynchronously, so tests wait for this list to fill.
        converter.onError = [this] (const juce::String& message) { errors.add (message); };
        // Clearing notesShown marks that a drop reached conversion; refused drops and opened song
        // files leave it true.
        drops.onConverting = [this] { notesShown = false; };
        drops.onSongFile = [this] (const juce::File& file) { opened.add (file.getFullPathName()); };
    }

    // Stops the converter's thread, waiting up to 2000 ms, so no test leaves a conversion running
    // when the fixture is destroyed.
    ~SongDropsTest() override { converter.stopThread (2000); }

    void drop (const juce::StringArray& files) { drops.drop (files); }

    StateController state;
    Settings settings;
    TempoEditor tempoEditor;
    TimeSignatureEditor meterEditor;
    // Members are built in declaration order, so settings and both editors must be declared above
    // the converter that takes them.
    MidiConverter converter { settings, tempoEditor, meterEditor };
    SongDocument document;
    SongDrops drops { state, converter, document, settings };
    juce::StringArray errors, opened;
    // Starts true so that onConverting firing is visible as a change to false.
    bool notesShown = true;
};
} // namespace

// A drop while already converting is only logged: the callback does not fire and no thread starts.
TEST_F (SongDropsTest, DropsWhileLoadingAreRefused)
{
    state.set (StateController::converting);
    const auto lines = loggedBy ([&] { drop ({ "/tmp/x.mid" }); });

    EXPECT_TRUE (lines.contains ("midi is loading, stop"));
    EXPECT_TRUE (notesShown);
    EXPECT_FALSE (converter.isThreadRunning());
}

TEST_F (SongDropsTest, UnreadableDropsStillEndInTheConvertersError)
{
    TemporaryFolder folder;
    const auto missing = folder.get().getChildFile ("gone.mid").getFullPathName();

    // A folder, a file that does not exist and an empty drop each still start conversion, and each
    // ends in the same converter error.
    for (const auto& [path, line] : { std::pair { folder.get().getFullPathName(), "failed to load midi file" },
                                      std::pair { missing, "midi file not found" },
                                      std::pair { juce::String(), "midi file not found" } })
    {
        // The previous round left the state at converting, which would refuse this drop.
        state.set (StateController::empty);
        errors.clear();

        const auto lines = loggedBy ([&] { drop (path.isEmpty() ? juce::StringArray() : juce::StringArray (path)); });

        EXPECT_TRUE (lines.contains (line)) << path;
        EXPECT_EQ (state.get(), StateController::converting);
        EXPECT_FALSE (notesShown);
        // The error arrives through the message loop, so the test pumps messages for up to 5000
        // ms.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! errors.isEmpty(); }, 5000)) << path;
        EXPECT_EQ (errors[0], utf8 ("無法讀取這個 MIDI 檔案"));
        // Stops this round's thread before the next drop.
        converter.stopThread (2000);
    }
}

// A readable file is passed to the converter with its full bytes and the lyrics present at the
// moment of the drop.
TEST_F (SongDropsTest, ADroppedFileIsReadForTheConverter)
{
    TemporaryFolder folder;
    const auto midi = folder.get().getChildFile ("song.mid");
    midi.replaceWithText ("MThd-not-really");
    // The request is sent to a base URL that the test expects to fail, so the converter reports
    // "fire request failed".
    settings.baseUrl = "http://127.0.0.1:1/music/api/plugin";
    document.setLyrics (utf8 ("你好"));

    drop ({ midi.getFullPathName() });

    EXPECT_EQ (converter.midiFile, midi);
    EXPECT_EQ (converter.midiData.getSize(), (size_t) midi.getSize());
    EXPECT_EQ (converter.lyricsAtDrop, utf8 ("你好"));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! errors.isEmpty(); }, 10000));
    EXPECT_EQ (errors[0], "fire request failed");
}

// Restoring uses the saved file path and score, hands the score to onScoreReady exactly once, and
// gives the time signature changes to the meter editor.
TEST_F (SongDropsTest, TheSavedScoreIsRestored)
{
    settings.midiFile = "/home/someone/song.mid";
    settings.score.metadata.ticksPerBeat = 480;
    settings.score.metadata.numberOfBars = 4;
    settings.score.metadata.timeSignatureChanges.add ({ 0, 3, 4 });
    vocalInstrument voice;
    voice.notes.add ({ 0, 480, {}, 60 });
    voice.notes.add ({ 480, 960, {}, 64 });
    settings.score.instruments.add (voice);
    document.setLyrics (utf8 ("天空"));

    int handedOver = 0;
    createVocalRequest restored;
    converter.onScoreReady = [&] (int, createVocalRequest request) {
        ++handedOver;
        restored = request;
    };
    drops.restore();

    EXPECT_EQ (converter.midiFile, juce::File ("/home/someone/song.mid"));
    EXPECT_EQ (handedOver, 1);
    ASSERT_EQ (restored.instruments.size(), 1);
    ASSERT_EQ (restored.instruments[0].notes.size(), 2);
    // The lyrics are spread over the notes one character each, so the second note gets the second
    // character.
    EXPECT_EQ (restored.instruments[0].notes[1].word, utf8 ("空"));
    EXPECT_EQ (meterEditor.getTimeSignatureChanges().size(), 1);

    // Nothing saved: nothing restored.
    Settings empty;
    // With default Settings, restore calls nothing.
    SongDrops none (state, converter, document, empty);
    handedOver = 0;
    none.restore();
    EXPECT_EQ (handedOver, 0);
}

// When a .voxlet file is dropped, it is passed to onSongFile; the .mid dropped with it is not
// converted and the state stays empty.
TEST_F (SongDropsTest, ASongFileIsOpenedNotConverted)
{
    drop ({ "/tmp/a song.voxlet", "/tmp/other.mid" });

    EXPECT_EQ (opened, juce::StringArray ("/tmp/a song.voxlet"));
    EXPECT_EQ (state.get(), StateController::empty);
    EXPECT_TRUE (notesShown);
    EXPECT_FALSE (converter.isThreadRunning());
}
