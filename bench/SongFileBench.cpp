// Save and open of a 5000-note song in the running view: the song file written from the
// roll, and read back into the roll, the document and the track. Google Benchmark over a
// headless main view; run under a display: xvfb-run -a build/bin/voxlet_song_bench
#include "app/MainView.h"
#include "service/ServiceUrl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

struct Song
{
    Song()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Nothing answers here: the version check fails quietly behind its overlay.
        setenv (ServiceUrl::overrideVariable, "http://127.0.0.1:1/music/api/plugin", 1);

        view = std::make_unique<MainView> ([] (juce::MessageBoxIconType, const juce::String&, const juce::String&, std::function<void()>) {});
        view->songCommands->ask = [] (const juce::String&, std::function<void (int)> answer) { answer (2); };
        view->newSong();

        juce::Array<vocalNote> notes;
        for (int i = 0; i < 5000; ++i)
            notes.add ({ i * 480, i * 480 + 400, {}, 48 + i % 24 });

        view->midiRegion->notePanel->setNotes (notes);
        view->lyricsEditor.setText (juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe5\x95\x8a")), 5000), true);
        pump (200);
        view->config.songFile = file.getFullPathName();
    }

    ~Song()
    {
        view = nullptr;
        home.deleteRecursively();
    }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("voxlet-song-bench", "", false);
    juce::File file = home.getChildFile ("long.voxlet");
    std::unique_ptr<MainView> view;
};

void saveA5000NoteSong (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Song song;

    for (auto _ : state)
    {
        song.view->songCommands->save();

        // Saving leaves nothing queued; the next round starts from the same state.
        state.PauseTiming();
        pump (5);
        state.ResumeTiming();
    }

    state.counters["bytes"] = (double) song.file.getSize();
}

void openA5000NoteSong (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Song song;
    song.view->songCommands->save();

    for (auto _ : state)
    {
        song.view->songCommands->openFile (song.file);

        // What the open queued is part of it: the roll's notes reported, the score saved
        // and the song judged. The working copy is written by the view's timer.
        song.view->midiRegion->notePanel->noteBox.dispatchPendingMessages();
        song.view->settle();

        state.PauseTiming();
        pump (20);
        state.ResumeTiming();
    }

    state.counters["notes"] = (double) song.view->midiRegion->notePanel->noteBox.notes.size();
}
} // namespace

BENCHMARK (saveA5000NoteSong)->Unit (benchmark::kMillisecond);
BENCHMARK (openA5000NoteSong)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
