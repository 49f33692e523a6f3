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
    auto& handler = *view.wavHandler;
    handler.setCurrentScore (digest);

    // The player already holding this song, or generate under way, leaves nothing to render.
    const auto upToDate = handler.wavReady && handler.loadedDigest() == digest;
    const auto wanted = view.config.liveRendering && ! upToDate && ! handler.isGenerating() && view.state.get() == StateController::loaded && view.midiRegion->canGenerate();
    // What is played beside the voice is not the service's to sing.
    request.accompaniment.clear();
    view.liveRender->follow (request, digest, wanted);

    view.playback.metronome.setClicks (Metronome::clicksOf (view.metadata));
    // A backing track plays instead of the dropped file's parts.
    const auto& backing = view.document.backingTrack;
    view.playback.backing.setFile (backing);
    view.playback.accompaniment.setParts (backing.isEmpty() ? view.document.accompaniment : juce::Array<accompanimentPart>(), view.metadata);
    view.switches->setHasAccompaniment (! view.document.accompaniment.isEmpty() || backing.isNotEmpty());
    view.songCommands->judge (text);
}
