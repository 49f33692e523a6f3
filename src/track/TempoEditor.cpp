#include "TempoEditor.h"

void TempoEditor::setTempoChanges (int ticksPerBeat, juce::Array<tempoChange> changes)
{
    beatTicks = ticksPerBeat;
    tempoChanges = std::move (changes);
    tempoMap = TempoMap::build (ticksPerBeat, tempoChanges);
}

void TempoEditor::setTempoAt (int tick, int bpm, bool ownMark)
{
    // The mark in force: the last at or before the tick (the first when none is).
    auto inForce = 0;

    for (int i = 0; i < tempoChanges.size(); ++i)
        if (tempoChanges.getReference (i).time <= tick)
            inForce = i;

    if (tempoChanges.isEmpty())
        tempoChanges.add ({ 0, (double) bpm });
    else if (ownMark && tempoChanges.getReference (inForce).time != tick && tick > 0)
        tempoChanges.insert (inForce + 1, { tick, (double) bpm });
    else
        tempoChanges.getReference (inForce).tempo = bpm;

    changed();
}

bool TempoEditor::removeTempoAt (int tick)
{
    for (int i = 1; i < tempoChanges.size(); ++i)
    {
        if (tempoChanges.getReference (i).time == tick)
        {
            tempoChanges.remove (i);
            changed();
            return true;
        }
    }

    return false;
}

void TempoEditor::changed()
{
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
