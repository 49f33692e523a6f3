#include "ScoreKeeper.h"

#include "MainView.h"
#include "score/ScoreJson.h"
#include "score/TempoMap.h"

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
    growToHoldTheNotes();
    triggerAsyncUpdate();
}

void ScoreKeeper::growToHoldTheNotes()
{
    auto& header = view.metadata;

    if (header.ticksPerBeat <= 0)
        return;

    int lastEnd = 0;

    for (const auto& note : view.midiRegion->notePanel->noteBox.notes)
        lastEnd = juce::jmax (lastEnd, note->end);

    if (const auto bars = barsReaching (header.ticksPerBeat, header.timeSignatureChanges, lastEnd); bars > header.numberOfBars)
    {
        header.numberOfBars = bars;
        view.midiRegion->setScoreEnd();
    }
}

void ScoreKeeper::handleAsyncUpdate()
{
    auto request = buildRequest (true);
    auto& notes = request.instruments.getReference (0).notes;
    const auto everyNoteSung = std::none_of (notes.begin(), notes.end(), [] (const vocalNote& note) { return note.word.isEmpty(); });
    const auto text = vocalRequestToJsonText (request);

    if (request.metadata.numberOfBars > 0)
        view.config.saveScoreText (text);

    // The WAV is judged against the request generate would send now: the sung notes,
    // which with every note sung is the saved text itself.
    if (! everyNoteSung)
        notes.removeIf ([] (const vocalNote& note) { return note.word.isEmpty(); });

    const auto digest = everyNoteSung ? WavHandler::digestOfText (text) : WavHandler::digestOf (request);
    view.wavHandler->setCurrentScore (digest);
    view.listening->songSettled (request, digest);
    view.songCommands->judge (text);
}
