#include "SongEdits.h"

#include "document/SettledPairAction.h"
#include "document/SwapAction.h"
#include "import/MidiConverter.h"
#include "score/ScoreConstants.h"
#include "score/TempoMap.h"

SongEdits::SongEdits (SongDocument& d, StateController& s, Config& c, MidiRegion& r, TempoEditor& t, TimeSignatureEditor& ts)
    : document (d)
    , metadata (d.header)
    , state (s)
    , config (c)
    , region (r)
    , tempoEditor (t)
    , meterEditor (ts)
    , edits (r.notePanel->edits)
{
}

Song SongEdits::current() const
{
    // The song's own length, not what its notes have grown it to: an undo brings back the
    // notes, and the length follows them.
    auto header = metadata;
    header.numberOfBars = document.barsSet;
    return { header, document.length, document.lyrics(), config.midiFile, document.accompaniment, document.backingTrack, document.curves };
}

void SongEdits::backingTrackDropped (const juce::String& path)
{
    // The notes and the view stay as they are: only what plays beside the voice changes.
    edits.beginStep();
    edits.perform (std::make_unique<SwapAction<juce::String>> (document.backingTrack, path, [this] (const juce::String& chosen) {
        document.backingTrack = chosen;
        applied();
    }));
}

void SongEdits::curveDrawn (juce::Array<curvePoint> expressionCurves::*lane, const juce::Array<curvePoint>& before, const juce::Array<curvePoint>& after)
{
    edits.beginStep();
    edits.perform (std::make_unique<SwapAction<juce::Array<curvePoint>>> (before, after, [this, lane] (const juce::Array<curvePoint>& points) {
        document.curves.*lane = points;
        applied();
    }));
}

void SongEdits::newSong (bool newStep)
{
    // New starts with empty lyrics; a song begun by drawing keeps the words typed for it.
    // A new song has no length of its own: it ends at the bar after its last note. The roll
    // shows 16 bars to draw on. A tempo or meter typed before the first note is kept.
    Song song { {}, 0, newStep ? juce::String() : document.lyrics(), {}, {}, {}, {} };
    const auto typedFirst = ! newStep && metadata.ticksPerBeat <= 0;
    song.header.ticksPerBeat = 480;
    song.header.numberOfBars = 0;
    song.header.tempoChanges = typedFirst && ! metadata.tempoChanges.isEmpty() ? metadata.tempoChanges : juce::Array<tempoChange> { tempoChange { 0, kDefaultTempo } };
    song.header.timeSignatureChanges = typedFirst && ! metadata.timeSignatureChanges.isEmpty() ? metadata.timeSignatureChanges
                                                                                               : juce::Array<timeSignatureChange> { timeSignatureChange { 0, kDefaultNumerator, kDefaultDenominator } };
    song.length = endOfBars (song.header.ticksPerBeat, song.header.timeSignatureChanges, 16);

    if (newStep)
        edits.beginStep();

    perform (current(), song, {});
}

void SongEdits::replace (const Song& before, const Song& after, const juce::Array<vocalNote>& notes)
{
    edits.beginStep();
    perform (before, after, notes);
}

void SongEdits::perform (const Song& before, const Song& after, const juce::Array<vocalNote>& notes)
{
    // The song is put in force after the notes, undone as well as done: the notes of the
    // other song never grow it, and its bars, words and mark come back exactly.
    edits.perform (std::make_unique<SettledPairAction> (edits.actionFor (changesTo (notes)),
                                                        std::make_unique<SwapAction<Song>> (before, after, [this] (const Song& s) { apply (s); })));
}

std::vector<NoteChange> SongEdits::changesTo (const juce::Array<vocalNote>& notes)
{
    std::vector<NoteChange> changes;
    changes.reserve (document.notes().size() + (size_t) notes.size());

    for (const auto& [id, note] : document.notes())
        changes.push_back ({ id, note, std::nullopt });

    for (const auto& note : notes)
        changes.push_back ({ document.newId(), std::nullopt, SongDocument::kept (note) });

    return changes;
}

void SongEdits::open (const SongFile::Contents& song)
{
    midiConverterResult score;
    score.metadata = song.score.metadata;
    score.instruments = song.score.instruments;

    // The notes first and the header last, so the song never grows to hold notes of the
    // one before.
    region.notePanel->setNotes (song.score.instruments.getReference (0).notes, song.ids);

    for (size_t i = 0; i < song.ids.size(); ++i)
        document.setKeys (song.ids[i], song.noteKeys[i]);

    apply ({ song.score.metadata, MidiConverter::endTickOf (score), song.lyrics, song.midiFile, song.score.accompaniment, song.backingTrack, song.score.curves });
}

void SongEdits::scoreArrived (int length, const createVocalRequest& request, const juce::String& midiFile, bool restoring)
{
    const auto notes = request.instruments.isEmpty() ? juce::Array<vocalNote>() : request.instruments.getReference (0).notes;

    if (restoring)
    {
        metadata = request.metadata;
        document.barsSet = request.metadata.numberOfBars;
        document.accompaniment = request.accompaniment;
        document.curves = request.curves;
        state.set (StateController::loaded);
        config.midiFile = midiFile;
        region.showScore (length, notes);
    }
    else
    {
        replace (songBeforeDrop, { request.metadata, length, document.lyrics(), midiFile, request.accompaniment, {}, request.curves }, notes);
    }

    region.centreKeysOn (notes);
}

void SongEdits::conversionFailed()
{
    // The notes were only hidden during the conversion: the score comes back as it was
    // just before the drop, with every edit since the start.
    state.set (metadata.ticksPerBeat > 0 ? StateController::loaded : StateController::empty);
    region.notePanel->setVisible (true);
    region.repaint();
}

void SongEdits::tempoTyped (const juce::Array<tempoChange>& before)
{
    edits.beginStep();
    edits.perform (std::make_unique<SwapAction<juce::Array<tempoChange>>> (before, tempoEditor.getTempoChanges(), [this] (const auto& tempo) { applyTempo (tempo); }));
}

void SongEdits::meterTyped (const juce::Array<timeSignatureChange>& before)
{
    edits.beginStep();
    edits.perform (std::make_unique<SwapAction<juce::Array<timeSignatureChange>>> (before, meterEditor.getTimeSignatureChanges(), [this] (const auto& meter) { applyMeter (meter); }));
}

void SongEdits::apply (const Song& song)
{
    metadata = song.header;
    document.barsSet = song.header.numberOfBars;
    document.accompaniment = song.accompaniment;
    document.backingTrack = song.backingTrack;
    document.curves = song.curves;
    tempoEditor.setTempoChanges (metadata.ticksPerBeat, metadata.tempoChanges);
    meterEditor.setTimeSignatureChanges (metadata.timeSignatureChanges);
    config.midiFile = song.midiFile;

    document.setLyrics (song.lyrics);
    config.lyrics = song.lyrics;
    state.set (metadata.ticksPerBeat > 0 ? StateController::loaded : StateController::empty);
    region.showScore (song.length, {});
    region.notePanel->noteBox.update();

    // Back to no song at all: the next start finds none either.
    if (metadata.ticksPerBeat <= 0)
        config.saveScoreText ({});

    applied();
}

void SongEdits::applyTempo (const juce::Array<tempoChange>& tempo)
{
    tempoEditor.setTempoChanges (metadata.ticksPerBeat, tempo);
    metadata.tempoChanges = tempo;
    applied();
}

void SongEdits::applyMeter (const juce::Array<timeSignatureChange>& meter)
{
    meterEditor.setTimeSignatureChanges (meter);
    metadata.timeSignatureChanges = meter;
    applied();
}

void SongEdits::applied()
{
    // The ruler, the grid and the position fields follow the header.
    region.setScoreEnd();
    region.repaint();

    if (onApplied)
        onApplied();
}
