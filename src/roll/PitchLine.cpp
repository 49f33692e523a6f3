/*
 * Draws the sung pitch as a line over the notes. phrasesOf turns the document's notes into phrases
 * in seconds through the tempo map, and a gap of at least PitchCurve::breathSeconds starts a new
 * phrase. Each phrase builds a PitchCurve, with the pitch lane shifted to the phrase's origin.
 * paint samples that curve every 2 pixels across the view, and pitchAt builds the same curve for a
 * single tick.
 */
#include "PitchLine.h"

#include "Keyboard.h"
#include "score/PitchCurve.h"
#include "score/TempoMap.h"

namespace
{
constexpr juce::uint32 lineColour = 0xccffd27f;

// The phrase around the notes of a song: its notes (seconds from its start) and the drawn
// pitch curve on its time line.
struct Phrase
{
    double origin = 0.0, end = 0.0;
    std::vector<PitchCurve::Note> notes;
};

// previousEnd is the latest end seen so far, so a note that overlaps the phrase or follows within
// breathSeconds joins it. For example, a note starting at 2.0 s after notes ending at 1.5 s opens
// a new phrase only if breathSeconds is 0.5 or less.
std::vector<Phrase> phrasesOf (const SongDocument& document, const juce::Array<TempoMapEntry>& map, int ticksPerBeat, double from, double to)
{
    std::vector<Phrase> phrases;
    double previousEnd = -1.0;

    for (const auto& note : document.notesInOrder())
    {
        const auto start = TempoMap::secondsAtTick (map, note.start, ticksPerBeat), end = TempoMap::secondsAtTick (map, note.end, ticksPerBeat);

        if (end <= start)
            continue;

        if (phrases.empty() || start - previousEnd >= PitchCurve::breathSeconds)
        {
            // Phrases wholly before the view are not needed.
            if (! phrases.empty() && phrases.back().end < from)
                phrases.pop_back();

            if (start > to)
                break;

            phrases.push_back ({ start, end, {} });
        }

        auto& phrase = phrases.back();

        // One voice: a note ends where the next begins.
        if (! phrase.notes.empty())
            phrase.notes.back().end = juce::jmin (phrase.notes.back().end, start - phrase.origin);

        // Times are relative to the phrase origin, its first note's start, matching the seconds -
        // origin that callers pass to pitchAt.
        phrase.notes.push_back ({ start - phrase.origin, end - phrase.origin, note.pitch, false, note.vibrato, note.portamento });
        phrase.end = juce::jmax (phrase.end, end);
        previousEnd = juce::jmax (previousEnd, end);
    }

    return phrases;
}
} // namespace

PitchLine::PitchLine (RollView& v, SongDocument& d)
    : BasePanel (v)
    , document (d)
{
    setInterceptsMouseClicks (false, false);
}

// Interpolates linearly between the centres of the rows below and above. For example, 60.25 lies a
// quarter of the way from row 60's centre to row 61's. Rows are clamped to 0..127, so beyond that
// range the line stays flat.
float PitchLine::yOfPitch (double pitch) const
{
    const auto below = (int) std::floor (pitch);
    const auto centre = [this] (int p) { return rowOfPitch (keyboard, juce::jlimit (0, 127, p)).getStart() + rowOfPitch (keyboard, juce::jlimit (0, 127, p)).getLength() / 2.0f; };
    return centre (below) + (float) (pitch - below) * (centre (below + 1) - centre (below));
}

std::optional<double> PitchLine::pitchAt (int tick) const
{
    if (score.ticksPerBeat <= 0)
        return std::nullopt;

    const auto map = TempoMap::build (score.ticksPerBeat, score.tempoChanges);
    const auto seconds = TempoMap::secondsAtTick (map, tick, score.ticksPerBeat);

    // from and to are both this moment, so phrasesOf stops after the phrase that could hold it.
    for (const auto& phrase : phrasesOf (document, map, score.ticksPerBeat, seconds, seconds))
        if (seconds >= phrase.origin && seconds < phrase.end)
            return PitchCurve (phrase.notes, {}, 0, Lane::inSeconds (document.curves.pitch, map, score.ticksPerBeat).from (phrase.origin)).pitchAt (seconds - phrase.origin);

    return std::nullopt;
}

void PitchLine::paint (juce::Graphics& g)
{
    if (score.ticksPerBeat <= 0)
        return;

    const auto map = TempoMap::build (score.ticksPerBeat, score.tempoChanges);
    // Pixel x goes to seconds through the tick under it, so tempo changes stretch the time axis.
    const auto secondsAtX = [&] (double x) { return TempoMap::secondsAtTick (map, tickAtX (x), score.ticksPerBeat); };
    const auto from = secondsAtX (0.0), to = secondsAtX (getWidth());
    const auto bend = Lane::inSeconds (document.curves.pitch, map, score.ticksPerBeat);
    g.setColour (juce::Colour (lineColour));

    for (const auto& phrase : phrasesOf (document, map, score.ticksPerBeat, from, to))
    {
        // The renderer varies vibrato and drift from phrase to phrase; drawn, each phrase
        // takes the same, so the line shows where they are and how deep.
        const PitchCurve curve (phrase.notes, {}, 0, bend.from (phrase.origin));
        // first and last are clamped to the panel, so only the visible part of a phrase is
        // sampled.
        const auto first = juce::jmax (0.0, xAtTick (TempoMap::tickAtSeconds (map, phrase.origin, score.ticksPerBeat)));
        const auto last = juce::jmin ((double) getWidth(), xAtTick (TempoMap::tickAtSeconds (map, phrase.end, score.ticksPerBeat)));
        juce::Path line;

        for (auto x = first; x <= last; x += 2.0)
        {
            const auto t = secondsAtX (x) - phrase.origin;
            // t is clamped at 0, so a sample left of the origin reads the curve's start.
            const auto point = juce::Point<float> ((float) x, yOfPitch (curve.pitchAt (juce::jmax (0.0, t))));

            // A path holding only its start point still counts as empty.
            if (x == first)
                line.startNewSubPath (point);
            else
                line.lineTo (point);
        }

        g.strokePath (line, juce::PathStrokeType (1.5f));
    }
}
