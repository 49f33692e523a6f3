/*
 * Keeps the tempo change list and the map TempoMap builds from it in step. Every change to the
 * list rebuilds the map, which the seconds/tick conversions read, while tempoAt reads the list
 * itself.
 */
#include "TempoEditor.h"

void TempoEditor::setTempoChanges (int ticksPerBeat, juce::Array<tempoChange> changes)
{
    // The resolution is kept so that changed() rebuilds the map with the same ticks per beat
    // later.
    beatTicks = ticksPerBeat;
    tempoChanges = std::move (changes);
    tempoMap = TempoMap::build (ticksPerBeat, tempoChanges);
}

void TempoEditor::setTempoAt (int tick, int bpm, bool ownMark)
{
    // markAt yields the mark to modify: one of its own at this tick when ownMark is set, otherwise
    // the one in force there.
    TempoMap::markAt (tempoChanges, tick, ownMark).tempo = bpm;
    changed();
}

bool TempoEditor::removeTempoAt (int tick)
{
    if (! TempoMap::removeMarkAt (tempoChanges, tick))
        return false;

    changed();
    return true;
}

void TempoEditor::changed()
{
    // The map is rebuilt before onChange, so a listener converting ticks to seconds already sees
    // the new tempo.
    tempoMap = TempoMap::build (beatTicks, tempoChanges);

    if (onChange)
        onChange();
}

double TempoEditor::tempoAt (int tick) const { return TempoMap::tempoAt (tempoChanges, tick); }

double TempoEditor::secondsAtTick (int tick, int ticksPerBeat) const
{
    return TempoMap::secondsAtTick (tempoMap, tick, ticksPerBeat);
}

int TempoEditor::tickAtSeconds (double seconds, int ticksPerBeat) const
{
    return TempoMap::tickAtSeconds (tempoMap, seconds, ticksPerBeat);
}
