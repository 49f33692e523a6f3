#pragma once

#include "BarTableRow.h"
#include "tempoChange.h"
#include "TempoMapEntry.h"
#include "timeSignatureChange.h"

#include <juce_core/juce_core.h>

// The tempo and meter arithmetic, shared by the editors, the import and the renderer:
// the only conversion between seconds and ticks in the program. Lists are used in the
// order given and never sorted. Time before the first tempo change runs at 120 bpm.
namespace TempoMap
{
inline constexpr double defaultTempo = 120.0;
inline constexpr juce::uint32 defaultMicrosecondsPerQuarter = 500000;

struct Meter
{
    int numerator = 4;
    int denominator = 4;
};

// One entry per change, in list order.
juce::Array<TempoMapEntry> build (int ticksPerBeat, const juce::Array<tempoChange>& changes);

// The map of a single tempo for the whole score.
juce::Array<TempoMapEntry> single (int bpm);

// The tempo in force at a tick; 120 before the first change.
double tempoAt (const juce::Array<tempoChange>& changes, int tick);

// The meter in force at a tick; 4/4 before the first change.
Meter meterAt (const juce::Array<timeSignatureChange>& changes, int tick);

double secondsAtTick (const juce::Array<TempoMapEntry>& map, int tick, int ticksPerBeat);

// Truncates to whole ticks, so it is not an exact inverse of secondsAtTick.
int tickAtSeconds (const juce::Array<TempoMapEntry>& map, double seconds, int ticksPerBeat);

// Where a value typed at a tick goes in a list of tempo or meter changes: a change of its
// own there when `ownMark` (a bar line without one), otherwise the change in force (the
// first when none is); an empty list gets one at tick 0. The change, to fill in.
template <typename Change>
Change& markAt (juce::Array<Change>& changes, int tick, bool ownMark)
{
    if (changes.isEmpty())
    {
        changes.add ({});
        return changes.getReference (0);
    }

    auto inForce = 0;

    while (inForce + 1 < changes.size() && changes.getReference (inForce + 1).time <= tick)
        ++inForce;

    if (ownMark && tick > 0 && changes.getReference (inForce).time != tick)
    {
        Change added {};
        added.time = tick;
        changes.insert (inForce + 1, added);
        return changes.getReference (inForce + 1);
    }

    return changes.getReference (inForce);
}

// Takes the change at the tick out of the list, never the first; false when none is there.
template <typename Change>
bool removeMarkAt (juce::Array<Change>& changes, int tick)
{
    for (int i = 1; i < changes.size(); ++i)
    {
        if (changes.getReference (i).time == tick)
        {
            changes.remove (i);
            return true;
        }
    }

    return false;
}
} // namespace TempoMap

// The ticks of one beat of a meter with this denominator (a quarter note is ticksPerBeat),
// and of one bar of it; 0 for a meter of no length.
juce::int64 ticksPerMeterBeat (int ticksPerBeat, int denominator);
juce::int64 ticksPerBar (int ticksPerBeat, int numerator, int denominator);

// Where each meter starts, in whole bars and ticks; a change in the middle of a bar
// belongs to the bar it falls in.
juce::Array<BarTableRow> buildBarTable (int ticksPerBeat, const juce::Array<timeSignatureChange>& changes);

// The tick where the first `bars` bars end under the meter list (bars of no length count
// as nothing).
int endOfBars (int ticksPerBeat, const juce::Array<timeSignatureChange>& changes, int bars);

// How many whole bars reach at least to `tick`; at least 1.
int barsReaching (int ticksPerBeat, const juce::Array<timeSignatureChange>& changes, juce::int64 tick);
