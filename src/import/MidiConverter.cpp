/*
 * Checks a converted score, then turns it into the program's request: lyrics taken from the file's
 * own note words, tempo and meter maps anchored at tick 0, and an end tick from the bar table.
 * onConverted is the entry point from the conversion service. It rejects an unusable score through
 * onError. Otherwise it hands the raw reply to onResponse, reports changed lyrics through
 * onLyrics, and only then calls applyConvertedScore, which refills the editors and ends at
 * onScoreReady.
 */
#include "MidiConverter.h"

#include "score/Diagnostics.h"
#include "score/LyricRules.h"
#include "score/SaturatingInt.h"
#include "score/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A map that does not start at tick 0 gets the default value put in front of it.
template <typename Change>
juce::Array<Change> startingAtZero (const juce::Array<Change>& changes, const Change& atZero)
{
    // An empty map also gets the default, so the result always has an entry at tick 0; a single
    // tempo change at tick 480 becomes the default at 0 followed by that change.
    if (! changes.isEmpty() && changes.getReference (0).time == 0)
        return changes;

    juce::Array<Change> result { atZero };
    result.addArray (changes);
    return result;
}
} // namespace

MidiConverter::MidiConverter (Settings& settingsRecord, TempoEditor& tempo, TimeSignatureEditor& meter)
    : MidiConverterApi (settingsRecord)
    , tempoEditor (tempo)
    , timeSignatureEditor (meter)
{
}

MidiConverter::~MidiConverter() = default;

void MidiConverter::onConverted (midiConverterResult& result, const juce::String& replyText)
{
    const auto problem = problemWith (result);

    if (problem.isNotEmpty())
    {
        Diagnostics::write ("[MidiConverter] converted score rejected: " + problem);

        if (onError)
            onError (problem);

        return;
    }

    // Kept only now: a refused score saved as the score file would empty the roll at the
    // next start.
    if (onResponse)
        onResponse (replyText);

    // The file's own words would be lost to the lyrics field's next assignment otherwise.
    const auto lyrics = lyricsWithWordsOf (result, lyricsAtDrop);

    if (lyrics != lyricsAtDrop && onLyrics)
        onLyrics (lyrics);

    applyConvertedScore (result, lyrics);
}

juce::String MidiConverter::problemWith (const midiConverterResult& result)
{
    if (result.metadata.ticksPerBeat <= 0)
        return "invalid score: ticks per beat must be above 0, not " + juce::String (result.metadata.ticksPerBeat);

    for (const auto& change : result.metadata.tempoChanges)
        if (! (change.tempo > 0.0) || ! std::isfinite (change.tempo))
            return "invalid score: every tempo must be above 0, not " + juce::String (change.tempo);

    for (const auto& change : result.metadata.timeSignatureChanges)
        if (change.numerator <= 0 || change.denominator <= 0)
            return "invalid score: time signature " + juce::String (change.numerator) + "/" + juce::String (change.denominator);

    return {};
}

int MidiConverter::endTickOf (const midiConverterResult& result)
{
    const auto& header = result.metadata;
    const auto table = buildBarTable (header.ticksPerBeat, header.timeSignatureChanges);

    // Walks the bar table from its last row backwards and uses the latest row whose bar index is
    // at most numberOfBars + 1.
    for (int i = table.size(); --i >= 0;)
    {
        const auto& row = table.getReference (i);

        if ((juce::int64) row.barIndex > (juce::int64) header.numberOfBars + 1)
            continue;

        if (row.denominator <= 0)
            return 0;

        const auto beat = ticksPerMeterBeat (header.ticksPerBeat, row.denominator);
        // A sixteenth is the meter beat divided by 16 / denominator: a quarter of it in x/4, half
        // in x/8, and the whole beat from x/32 on, where the division floors to 0 and jmax lifts
        // it to 1. For a 4/4 row at tick 0, bar 0, with 2 bars and beat B, the end is 7B − B/4.
        const auto sixteenth = beat / juce::jmax (1, 16 / row.denominator);
        const auto end = row.tick + beat * (((juce::int64) header.numberOfBars - row.barIndex) * row.numerator - 1) - sixteenth;
        return SaturatingInt::fromInt64 (end);
    }

    return 0;
}

juce::String MidiConverter::lyricsWithWordsOf (const midiConverterResult& result, const juce::String& lyrics)
{
    if (result.instruments.isEmpty())
        return lyrics;

    auto notes = result.instruments.getReference (0).notes;
    // The sort is stable, so notes sharing a start keep the order the file gave them.
    std::stable_sort (notes.begin(), notes.end(), [] (const vocalNote& a, const vocalNote& b) { return a.start < b.start; });

    // A file with words sings its own: the lyrics typed before belonged to another melody
    // (the drop's undo brings them back). A file without words keeps them.
    const auto hasWords = std::any_of (notes.begin(), notes.end(), [] (const vocalNote& note) { return ! splitLyrics (note.word).isEmpty() || note.reading.isNotEmpty(); });

    if (! hasWords)
        return lyrics;

    juce::String text;
    int gaps = 0;
    // The melody's phrases show as lines: a rest of a beat or more breaks the line.
    const auto beat = juce::jmax (1, result.metadata.ticksPerBeat);
    auto lastEnd = 0;
    auto lineBreak = false;

    // A note without a word keeps its place with a gap, unless no word follows it.
    for (int i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes.getReference (i);
        const auto sung = splitLyrics (note.word);
        // A pending break survives wordless notes until the next word is written. lastEnd is the
        // latest end so far, so an overlapping long note delays the break. At 480 ticks per beat,
        // "la" at 0–480, a wordless note at 480–960 and "li" at 1920 give "la", a newline, one gap
        // mark, then "li".
        lineBreak = lineBreak || (text.isNotEmpty() && (juce::int64) note.start - lastEnd >= beat);
        lastEnd = i == 0 ? note.end : juce::jmax (lastEnd, note.end);

        if (sung.isEmpty() || sung[0].isEmpty())
        {
            ++gaps;
            continue;
        }

        // Only the first split part of a note's word is used. Gaps after the last word are never
        // written, because they are flushed only before a word.
        text << (lineBreak ? "\n" : "") << juce::String::repeatedString (juce::String::charToString (0xFF3F), gaps) << sung[0];
        gaps = 0;
        lineBreak = false;
    }

    return text;
}

bool MidiConverter::applyConvertedScore (const midiConverterResult& result, const juce::String& lyrics)
{
    // Checked again because this method is public and can be called without onConverted; here a
    // failure is only logged.
    const auto problem = problemWith (result);

    if (problem.isNotEmpty())
    {
        Diagnostics::write ("[MidiConverter] score not applied: " + problem);
        return false;
    }

    const auto words = splitLyrics (lyrics);

    createVocalRequest request;
    request.metadata.ticksPerBeat = result.metadata.ticksPerBeat;
    request.metadata.numberOfBars = result.metadata.numberOfBars;
    request.metadata.timeSignatureChanges = startingAtZero (result.metadata.timeSignatureChanges, { 0, kDefaultNumerator, kDefaultDenominator });
    request.metadata.tempoChanges = startingAtZero (result.metadata.tempoChanges, { 0, kDefaultTempo });

    if (! result.instruments.isEmpty())
    {
        auto& instrument = request.instruments.getReference (0);
        instrument = result.instruments.getReference (0);

        // Words are assigned by index in the notes' stored order, not sorted by start. Notes
        // beyond the last word keep the word the converted score gave them.
        for (int i = 0; i < instrument.notes.size() && i < words.size(); ++i)
            instrument.notes.getReference (i).word = words[i];
    }

    // The editors get the maps as converted, without the tick-0 defaults added to the request.
    tempoEditor.setTempoChanges (result.metadata.ticksPerBeat, result.metadata.tempoChanges);
    timeSignatureEditor.setTimeSignatureChanges (result.metadata.timeSignatureChanges);

    request.accompaniment = result.accompaniment;
    request.curves = result.curves;

    if (onScoreReady)
        onScoreReady (endTickOf (result), request);

    return true;
}
