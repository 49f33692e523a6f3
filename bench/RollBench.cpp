// One frame of the roll during playback (the notes placed again, then background, notes,
// the sung pitch line and ruler painted) and the note collection's update after an edit or a keystroke.
#include "import/MidiConverter.h"
#include "roll/Keyboard.h"
#include "roll/MidiRegion.h"
#include "roll/NotePanel.h"
#include "roll/PitchLine.h"
#include "roll/RollPanel.h"
#include "roll/TimeLinePanel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct Roll
{
    explicit Roll (int notes)
    {
        score.ticksPerBeat = 480;
        score.numberOfBars = notes / 4 + 1;
        score.timeSignatureChanges.add ({ 0, 4, 4 });
        keyboard.setSize (70, 450);
        view.visibleEnd = 1600 / 0.2;
        view.scrollBarHeight = 10;
        view.setDivision (8);
        state.set (StateController::loaded);
        background.setSize (1600, 450);
        ruler.setSize (1600, 15);
        panel.setSize (1600, 440);
        pitch.setSize (1600, 440);

        juce::String text;
        for (int i = 0; i < notes; ++i)
            text += juce::String::charToString (0x4E00 + (i * 37) % 20000);
        document.setLyrics (text);

        juce::Array<vocalNote> records;
        // Ten notes a beat: about a sixth of them is on screen at this zoom.
        for (int i = 0; i < notes; ++i)
            records.add ({ i * 480 / 10, i * 480 / 10 + 40, {}, 48 + (i * 7) % 30 });
        panel.setNotes (records);
    }

    vocalMetadata score;
    Keyboard keyboard;
    RollView view { score, keyboard };
    StateController state;
    RollPanel background { view, state };
    TimeLinePanel ruler { view, state };
    SongDocument document;
    NotePanel panel { view, document };
    PitchLine pitch { view, document };
};

void rollFrame (benchmark::State& benchmarkState)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Roll roll ((int) benchmarkState.range (0));
    juce::Image image (juce::Image::ARGB, 1600, 450, true);

    for (auto _ : benchmarkState)
    {
        roll.panel.updateLayout();
        juce::Graphics g (image);
        roll.background.paintEntireComponent (g, true);
        roll.panel.paintEntireComponent (g, true);
        roll.pitch.paintEntireComponent (g, true);
        g.reduceClipRegion (roll.ruler.getLocalBounds());
        roll.ruler.paintEntireComponent (g, true);
    }
}

void noteBoxUpdate (benchmark::State& benchmarkState)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Roll roll ((int) benchmarkState.range (0));

    for (auto _ : benchmarkState)
        roll.panel.noteBox.update();
}
// The region as it follows playback: a long vocal playing, 1000 notes on the roll.
struct PlayingRegion
{
    PlayingRegion()
    {
        score.ticksPerBeat = 480;
        score.numberOfBars = 250;
        score.timeSignatureChanges.add ({ 0, 4, 4 });
        keyboard.setSize (70, 450);
        region.setSize (1600, 450);

        juce::Array<vocalNote> notes;
        for (int i = 0; i < 1000; ++i)
            notes.add ({ i * 480, i * 480 + 400, {}, 48 + (i * 7) % 30 });
        region.showScore (480000, notes);

        // Ten minutes of silence to play through.
        const auto rate = 44100.0;
        juce::MemoryBlock wav;
        {
            auto* stream = new juce::MemoryOutputStream (wav, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, rate, 1, 16, {}, 0));
            juce::AudioBuffer<float> silence (1, (int) (600 * rate));
            silence.clear();
            writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
        }
        player.transportSource.prepareToPlay (735, rate);
        player.setReader (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (wav, true), true));
        player.transportSource.start();
    }

    ~PlayingRegion() { player.transportSource.releaseResources(); }

    // One 33 ms step of the audio device.
    void advance()
    {
        juce::AudioBuffer<float> buffer (2, 1455);
        juce::AudioSourceChannelInfo info (&buffer, 0, buffer.getNumSamples());
        player.transportSource.getNextAudioBlock (info);
    }

    StateController state;
    Keyboard keyboard;
    WavPlayer player;
    vocalMetadata score;
    TempoEditor tempoEditor;
    RollView view { score, keyboard };
    SongDocument document;
    MidiRegion region { view, document, state, player, tempoEditor };
};

void followPlayback (benchmark::State& benchmarkState)
{
    juce::ScopedJuceInitialiser_GUI gui;
    PlayingRegion playing;

    for (auto _ : benchmarkState)
    {
        benchmarkState.PauseTiming();
        playing.advance();
        benchmarkState.ResumeTiming();
        playing.region.timerCallback();
    }
}

// Undo (range 1 = 0) or redo (1) of one step that moved 1000 selected notes of a 5000-note
// score a semitone up: the notes set back, placed again, sorted and given their words.
void undoRedoOfAMove (benchmark::State& benchmarkState)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Roll roll ((int) benchmarkState.range (0));
    auto& panel = roll.panel;

    std::vector<int> ids;
    for (size_t i = 0; i < 1000; ++i)
        ids.push_back (panel.noteBox.notes[i * 5]->id);
    panel.selectOnly (ids);
    panel.edits.nudge (0, 1);

    const auto undoing = benchmarkState.range (1) == 0;

    if (! undoing)
        panel.edits.undo();

    for (auto _ : benchmarkState)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto done = undoing ? panel.edits.undo() : panel.edits.redo();
        const auto ended = std::chrono::steady_clock::now();

        // Back where the next step starts, untimed.
        if (! done || ! (undoing ? panel.edits.redo() : panel.edits.undo()))
            benchmarkState.SkipWithError ("no step to take");

        benchmarkState.SetIterationTime (std::chrono::duration<double> (ended - started).count());
    }
}
} // namespace

BENCHMARK (undoRedoOfAMove)->ArgNames ({ "notes", "redo" })->Args ({ 5000, 0 })->Args ({ 5000, 1 })->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (followPlayback)->Unit (benchmark::kMillisecond);
BENCHMARK (rollFrame)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (noteBoxUpdate)->Arg (1000)->Unit (benchmark::kMillisecond);
