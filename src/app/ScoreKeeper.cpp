#include "ScoreKeeper.h"

#include "MainView.h"
#include "score/ScoreJson.h"
#include "score/TempoMap.h"

#include <algorithm>

ScoreKeeper::ScoreKeeper (MainView& mainView)
    : view (mainView)
{
}

ScoreKeeper::~ScoreKeeper() { cancelPendingUpdate(); }

createVocalRequest ScoreKeeper::buildRequest (bool allNotes)
{
    return view.document.request (allNotes);
}

void ScoreKeeper::scoreChanged()
{
    fitToTheNotes();
    triggerAsyncUpdate();
}

void ScoreKeeper::fitToTheNotes()
{
    auto& header = view.metadata;

    if (header.ticksPerBeat <= 0)
        return;

    int lastEnd = 0;

    for (const auto& [id, note] : view.document.notes())
        lastEnd = juce::jmax (lastEnd, note.end);

    // Worked out from the notes and the song's own length every time, never only grown: an
    // undo that takes notes away takes their bars with them.
    const auto bars = juce::jmax (1, view.document.barsSet, barsReaching (header.ticksPerBeat, header.timeSignatureChanges, lastEnd));

    if (bars != header.numberOfBars)
    {
        header.numberOfBars = bars;
        view.midiRegion->setScoreEnd();
    }
}

void ScoreKeeper::handleAsyncUpdate()
{
    const auto request = buildRequest (true);
    const auto text = vocalRequestToJsonText (request);

    if (request.metadata.numberOfBars > 0)
        view.config.saveScoreText (text);

    // The WAV is judged against exactly the request generate would send now (the sung
    // notes, without what plays beside the voice), so a generated WAV is never taken for
    // out of date and sung again; with every note sung and nothing beside the voice, that
    // is the saved text itself.
    const auto& notes = request.instruments.getReference (0).notes;
    const auto asSaved = request.accompaniment.isEmpty() && std::none_of (notes.begin(), notes.end(), [] (const vocalNote& note) { return note.word.isEmpty(); });
    auto sung = asSaved ? request : buildRequest (false);
    const auto digest = asSaved ? WavHandler::digestOfText (text) : WavHandler::digestOf (sung);
    view.wavHandler->setCurrentScore (digest);
    view.listening->songSettled (std::move (sung), digest);
    view.songCommands->judge (text);
}
