#include "document/SongDocument.h"

#include <benchmark/benchmark.h>

namespace
{
// Undo (range 1 = 0) or redo (1) of one step that moved 1000 notes of a 5000-note song a
// semitone up, in the document alone, without a window.
void documentUndoRedoOfAMove (benchmark::State& state)
{
    SongDocument document;
    juce::Array<vocalNote> notes;

    for (int i = 0; i < (int) state.range (0); ++i)
        notes.add ({ i * 240, i * 240 + 240, {}, 48 + i % 24 });

    const auto ids = document.replaceNotes (notes);
    std::vector<NoteChange> move;

    for (size_t i = 0; i < ids.size(); i += 5)
    {
        auto after = notes[(int) i];
        after.pitch += 1;
        move.push_back ({ ids[i], notes[(int) i], after });
    }

    document.beginStep();
    document.edit (std::move (move));
    const auto undoing = state.range (1) == 0;

    if (! undoing)
        document.undo();

    for (auto _ : state)
    {
        const auto done = undoing ? document.undo() : document.redo();

        state.PauseTiming();
        if (! done || ! (undoing ? document.redo() : document.undo()))
            state.SkipWithError ("no step to take");
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (documentUndoRedoOfAMove)->ArgNames ({ "notes", "redo" })->Args ({ 5000, 0 })->Args ({ 5000, 1 })->Unit (benchmark::kMillisecond);
