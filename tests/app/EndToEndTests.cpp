#include "app/EmbeddedService.h"
#include "app/MainView.h"
#include "server/support/MidiBytes.h"
#include "server/support/Yin.h"
#include "service/ServiceUrl.h"
#include "support/MessagePump.h"
#include "support/ScopedHome.h"
#include "support/ScoreComparisons.h"
#include "support/Utf8.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// The program with its own service in this process, as a user gets it: no fake anywhere.
struct EndToEnd : public testing::Test
{
    EndToEnd() { unsetenv (ServiceUrl::overrideVariable); }

    ~EndToEnd() override
    {
        view = nullptr;
        service = nullptr;
        ServiceUrl::useLocalService ({});
    }

    void openView()
    {
        view = std::make_unique<MainView> ([this] (juce::MessageBoxIconType, const juce::String&, const juce::String& message, std::function<void()>) { shown.push_back (message); });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! view->versionDialog->isVisible(); }, 10000)) << "the version check did not pass";
    }

    // Drops a file with these bytes and waits for the converted score.
    void drop (const std::string& bytes, const juce::String& name)
    {
        const auto midi = home.file (name);
        midi.replaceWithData (bytes.data(), bytes.size());
        view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded || ! shown.empty(); }, 20000));
        ASSERT_TRUE (shown.empty()) << shown[0];
        pumpMessagesFor (100);
    }

    // One note a beat from C4 up, with a lyric event on each of the first `sung` notes.
    static std::string song (const std::vector<std::string>& lyrics, int notes)
    {
        MidiTrackBytes track;
        track.tempo (0, 500000);

        for (int i = 0; i < notes; ++i)
        {
            if (i < (int) lyrics.size())
                track.lyric (0, lyrics[(size_t) i]);

            track.on (0, 0, 60 + i).off (480, 0, 60 + i);
        }

        track.end();
        return midiFile (0, 480, { track });
    }

    // One string a character, as the notes hold them.
    static juce::StringArray characters (const char* text)
    {
        juce::StringArray result;

        for (const auto character : utf8 (text))
            result.add (juce::String::charToString (character));

        return result;
    }

    juce::StringArray words() const
    {
        juce::StringArray result;

        for (const auto& note : view->midiRegion->notePanel->noteBox.notes)
            result.add (note->word);

        return result;
    }

    ScopedHome home;
    std::unique_ptr<EmbeddedService> service = std::make_unique<EmbeddedService>();
    std::unique_ptr<MainView> view;
    std::vector<juce::String> shown;
};

TEST_F (EndToEnd, TheWordsOfADroppedFileReachTheNotesAndTheLyrics)
{
    ASSERT_TRUE (service->start (EmbeddedService::defaultDataDir()));
    openView();
    const auto sung = utf8 ("我愛唱歌");

    struct Case
    {
        const char* name;
        std::vector<std::string> lyrics;
    };

    const Case cases[] = {
        { "big5.mid", { "\xa7\xda", "\xb7\x52", "\xb0\xdb", "\xba\x71" } },
        { "utf8.mid", { "我", "愛", "唱", "歌" } },
    };

    for (const auto& c : cases)
    {
        view->lyricsEditor.setText ({}, true);
        pumpMessagesFor (50);
        drop (song (c.lyrics, 4), c.name);

        EXPECT_EQ (words(), characters ("我愛唱歌")) << c.name;
        EXPECT_EQ (view->lyricsEditor.getText(), sung) << c.name;
        EXPECT_EQ (view->config.lyrics, sung) << c.name;
        EXPECT_TRUE (view->generateButton->generateButton->isEnabled()) << c.name;
    }

    // What the user sees and what the next second writes.
    view->timerCallback();
    EXPECT_EQ (juce::JSON::parse (home.file (".quillo/config.json").loadFileAsString())["lyrics"].toString(), sung);

    // Lyrics typed before a file with words give way to its words, and come back with
    // the drop's undo.
    view->lyricsEditor.setText (utf8 ("你好"), true);
    pumpMessagesFor (50);
    drop (song ({ "我", "愛", "唱", "歌" }, 4), "typed.mid");
    EXPECT_EQ (words(), characters ("我愛唱歌"));
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("我愛唱歌"));

    view->document.undo();
    pumpMessagesFor (20);
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("你好"));

    // A file without words leaves the field as it is.
    drop (song ({}, 3), "plain.mid");
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("你好"));
    auto twoOfThree = characters ("你好");
    twoOfThree.add ({});
    EXPECT_EQ (words(), twoOfThree);
}

TEST_F (EndToEnd, TheWordsOfADroppedFileSurviveAnEditAndARestart)
{
    ASSERT_TRUE (service->start (EmbeddedService::defaultDataDir()));
    openView();
    drop (song ({ "我", "愛", "唱", "歌" }, 4), "song.mid");

    // The last note moves up a tone, as a drag would leave it.
    const auto& last = *view->midiRegion->notePanel->noteBox.notes.back();
    auto moved = view->document.notes().at (last.id);
    moved.pitch += 2;
    view->document.beginStep();
    view->document.edit ({ { last.id, view->document.notes().at (last.id), moved } });
    pumpMessagesFor (100);
    view->timerCallback();
    EXPECT_EQ (words(), characters ("我愛唱歌"));

    view = nullptr;
    openView();
    ASSERT_EQ (view->state.get(), StateController::loaded);
    EXPECT_EQ (words(), characters ("我愛唱歌"));
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes.back()->pitch, 65);
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("我愛唱歌"));
}

TEST_F (EndToEnd, ADroppedMidiFileIsSungInTuneAndLoaded)
{
    ASSERT_TRUE (service->start (EmbeddedService::defaultDataDir()));
    EXPECT_TRUE (EmbeddedService::defaultDataDir().isAChildOf (home.file ({})));

    openView();

    // The example song: 14 notes with lyrics, 96 bpm, 480 ticks a beat.
    const auto midi = home.file ("twinkle.mid");
    ASSERT_TRUE (juce::File (VOXLET_EXAMPLE_MIDI).copyFileTo (midi));
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded || ! shown.empty(); }, 20000));
    ASSERT_TRUE (shown.empty()) << shown[0];

    const auto& notes = view->midiRegion->notePanel->noteBox.notes;
    ASSERT_EQ (notes.size(), 14u);
    EXPECT_EQ (view->metadata.ticksPerBeat, 480);
    EXPECT_EQ (notes[4]->pitch, 69);

    // The user pastes the lyrics and presses "歌聲生成".
    view->lyricsEditor.setText (utf8 ("一閃一閃亮晶晶，滿天都是小星星"), true);
    pumpMessagesFor (100);
    EXPECT_EQ (notes[4]->word, utf8 ("亮"));
    ASSERT_TRUE (view->generateButton->generateButton->isEnabled());
    view->generateButton->generateButton->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->wavHandler->wavReady || ! shown.empty(); }, 90000));
    ASSERT_TRUE (shown.empty()) << shown[0];
    pumpMessagesFor (100);

    // The WAV is in the result folder and sings every note in tune.
    const juce::File wav (view->config.wavFile);
    ASSERT_TRUE (wav.existsAsFile());
    EXPECT_TRUE (wav.isAChildOf (Settings::resolve (view->config.resultFolder)));

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> vocal (1, (int) reader->lengthInSamples);
    reader->read (&vocal, 0, vocal.getNumSamples(), 0, true, false);
    const auto secondsPerTick = 60.0 / 96.0 / 480.0;

    for (const auto& note : notes)
    {
        std::vector<double> voiced;

        for (const auto& frame : Yin::track (vocal, reader->sampleRate, note->start * secondsPerTick + 0.012, note->end * secondsPerTick - 0.012))
            if (frame.frequency > 0.0)
                voiced.push_back (frame.frequency);

        ASSERT_GE (voiced.size(), 10u) << note->start;
        EXPECT_NEAR (Yin::cents (Yin::median (voiced), note->pitch), 0.0, 25.0) << "note at " << note->start;
    }

    // The last note ends at 7640 ticks; the file lasts half a second more, and the
    // ruler's audio end mark sits where the file ends.
    const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
    EXPECT_NEAR (seconds, 7640 * secondsPerTick + 0.5, 0.01);
    EXPECT_NEAR (view->midiRegion->timeLine->audioEndTick, seconds / secondsPerTick, 1.0);
    EXPECT_TRUE (view->wavPlayer.playOrPause.isEnabled());
}
} // namespace

TEST_F (EndToEnd, AnExportedMidiFileDroppedBackGivesTheSameScore)
{
    ASSERT_TRUE (service->start (EmbeddedService::defaultDataDir()));
    openView();

    // A song written from nothing: a meter and a tempo typed, legato notes and a rest,
    // one note past the words.
    view->newSong();
    const auto enter = [&] (InputLabel& label, const char* text) {
        label.editor->setVisible (true);
        label.editor->setText (text, false);
        label.editor->onReturnKey();
    };
    enter (*view->trackMonitor->timeSignatureController, "3/4");
    enter (*view->trackMonitor->tempoController, "96");
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 60 }, { 960, 1920, {}, 67 }, { 2400, 2640, {}, 69 }, { 2640, 2880, {}, 71 }, { 2880, 4320, {}, 72 } }));
    view->lyricsEditor.setText (utf8 ("小星星，亮晶"), true);
    pumpMessagesFor (100);

    const auto before = view->buildRequest (true);
    view->songCommands->exportMidiToResultFolder();
    const auto exported = Settings::resolve (view->config.resultFolder).getChildFile ("untitled_0.mid");
    ASSERT_TRUE (exported.existsAsFile());

    // A new song with an empty lyrics field, and the file dropped on it.
    view->newSong();
    view->lyricsEditor.setText ({}, true);
    pumpMessagesFor (50);
    const auto copy = home.file ("exported.mid");
    ASSERT_TRUE (exported.copyFileTo (copy));
    std::string bytes;
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (copy.loadFileAsData (data));
        bytes.assign ((const char*) data.getData(), data.getSize());
    }
    drop (bytes, "again.mid");

    const auto after = view->buildRequest (true);
    EXPECT_EQ (after.metadata.ticksPerBeat, before.metadata.ticksPerBeat);
    EXPECT_EQ (after.metadata.timeSignatureChanges, before.metadata.timeSignatureChanges);
    ASSERT_EQ (after.metadata.tempoChanges.size(), 1);
    EXPECT_EQ (after.metadata.tempoChanges[0].time, 0);
    // A MIDI tempo is whole microseconds a beat: 96 bpm is exactly 625 000.
    EXPECT_DOUBLE_EQ (after.metadata.tempoChanges[0].tempo, 96.0);
    EXPECT_EQ (after.instruments[0].notes, before.instruments[0].notes);
    // The file rests a beat after 星: the words come back in two lines.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("小星星\n亮晶"));
}
