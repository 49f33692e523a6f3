/*
 * Converts between ticks and seconds, and between ticks and bars. build() turns tempo changes into
 * TempoMapEntry rows that carry the elapsed seconds at each change. secondsAtTick() and
 * tickAtSeconds() use lastStartedAt() to pick the last row started before a position, then
 * extrapolate from it at that row's microseconds per quarter. buildBarTable() does the same for
 * meters, giving the bar index and tick where each meter starts. endOfBars() and barsReaching()
 * rebuild that table on every call and search it.
 */
#include "TempoMap.h"

#include "SaturatingInt.h"

#include <cmath>
#include <limits>

namespace
{
// Walks forward while the next element starts at or before `position`; the lists are
// expected in ascending order and the walk stops at the first later element.
template <typename Item, typename Start, typename Position>
const Item* lastStartedAt (const juce::Array<Item>& items, Position position, Start startOf)
{
    // Null when nothing has started yet, so each caller picks its own default: 120 bpm, 4/4 or
    // tick 0.
    if (items.isEmpty() || startOf (items.getReference (0)) > position)
        return nullptr;

    int i = 0;

    // A linear walk from the front on every call: for starts 0, 960 and 1920 and position 1500 it
    // stops at index 1, the last start at or before 1500.
    while (i + 1 < items.size() && startOf (items.getReference (i + 1)) <= position)
        ++i;

    return &items.getReference (i);
}

juce::uint32 microsecondsPerQuarterOf (double tempo)
{
    // Example: 120 bpm gives 500000, and 90 bpm gives about 666666.67, truncated below to 666666.
    const auto value = 60000000.0 / tempo;

    // Negative and NaN tempos give 0. A tempo of 0 gives infinity, which passes this test and is
    // capped by the clamp below at the largest uint32.
    if (! (value > 0.0))
        return 0;

    return (juce::uint32) juce::jmin ((double) std::numeric_limits<juce::uint32>::max(), std::trunc (value));
}

// Counts 16 / denominator: 4 for quarter-note beats and 2 for eighths. Denominators of 0,
// denominators above 16 (where integer division gives 0) and negative ones all give 1.
int sixteenthsPerBeatOf (int denominator) { return juce::jmax (1, denominator != 0 ? 16 / denominator : 1); }
} // namespace

juce::Array<TempoMapEntry> TempoMap::build (int ticksPerBeat, const juce::Array<tempoChange>& changes)
{
    juce::Array<TempoMapEntry> map;
    double previousTick = 0.0, previousTempo = defaultTempo, seconds = 0.0;

    for (const auto& change : changes)
    {
        // The span since the previous change runs at the previous tempo, which is 120 bpm before
        // the first change. Example: at 480 ticks per beat, a change at tick 960 gives (960 / 480)
        // * 60 / 120 = 1.0 s.
        seconds += ((change.time - previousTick) / ticksPerBeat) * 60.0 / previousTempo;
        map.add ({ seconds, change.tempo, change.time, microsecondsPerQuarterOf (change.tempo) });
        previousTick = change.time;
        previousTempo = change.tempo;
    }

    return map;
}

juce::Array<TempoMapEntry> TempoMap::single (int bpm)
{
    // Uses integer division, so 7 bpm gives 8571428. A bpm of 0 or below gives 0 microseconds per
    // quarter.
    const auto microseconds = bpm > 0 ? (juce::uint32) (60000000 / bpm) : 0u;
    return { TempoMapEntry { 0.0, (double) bpm, 0, microseconds } };
}

double TempoMap::tempoAt (const juce::Array<tempoChange>& changes, int tick)
{
    const auto* change = lastStartedAt (changes, tick, [] (const tempoChange& c) { return c.time; });
    return change != nullptr ? change->tempo : defaultTempo;
}

TempoMap::Meter TempoMap::meterAt (const juce::Array<timeSignatureChange>& changes, int tick)
{
    const auto* change = lastStartedAt (changes, tick, [] (const timeSignatureChange& c) { return c.time; });
    return change != nullptr ? Meter { change->numerator, change->denominator } : Meter {};
}

// Ticks per second are ticksPerBeat * 1e6 / microsecondsPerQuarter: 480 at 500000 gives 960, so
// tick 1440 past a base at 0 s and tick 0 is 1.5 s.
double TempoMap::secondsAtTick (const juce::Array<TempoMapEntry>& map, int tick, int ticksPerBeat)
{
    const auto* entry = lastStartedAt (map, tick, [] (const TempoMapEntry& e) { return e.tick; });
    // Ticks before the first entry, and every tick with an empty map, are measured from tick 0 at
    // 120 bpm.
    const TempoMapEntry base = entry != nullptr ? *entry : TempoMapEntry { 0.0, defaultTempo, 0, defaultMicrosecondsPerQuarter };

    // Without ticks per beat (no score) no tick has a time beyond the map's.
    if (base.tick < tick && ticksPerBeat > 0)
        return base.seconds + (tick - base.tick) / (ticksPerBeat * 1000000.0 / base.microsecondsPerQuarter);

    // Ticks at or before the base, negative ticks included, get the base's own seconds.
    return base.seconds;
}

int TempoMap::tickAtSeconds (const juce::Array<TempoMapEntry>& map, double seconds, int ticksPerBeat)
{
    // An empty map counts from time 0 at 120 bpm, as secondsAtTick does.
    TempoMapEntry base { 0.0, defaultTempo, 0, defaultMicrosecondsPerQuarter };

    if (! map.isEmpty())
    {
        const auto* entry = lastStartedAt (map, seconds, [] (const TempoMapEntry& e) { return e.seconds; });

        // With a map, a time before the first entry's seconds gives tick 0 instead of being
        // counted at 120 bpm.
        if (entry == nullptr)
            return 0;

        base = *entry;
    }

    if (seconds - base.seconds > 0)
    {
        // The divisor is seconds per tick: 500000 / (480 * 1e6) is about 0.00104, so 0.75 s past
        // the base is 720 ticks. Both the step and the sum are converted with
        // SaturatingInt::fromDouble.
        const auto ticks = SaturatingInt::fromDouble ((seconds - base.seconds) / (base.microsecondsPerQuarter / (ticksPerBeat * 1000000.0)));
        return SaturatingInt::fromDouble ((double) base.tick + ticks);
    }

    return base.tick;
}

// Computed in 64 bits, where a denominator of 4 gives ticksPerBeat itself: 480 with denominator 8
// gives 240. Denominators of 0 or below give 0.
juce::int64 ticksPerMeterBeat (int ticksPerBeat, int denominator) { return denominator > 0 ? (juce::int64) ticksPerBeat * 4 / denominator : 0; }

// Example: 6/8 at 480 ticks per beat is 240 * 6 = 1440 ticks per bar.
juce::int64 ticksPerBar (int ticksPerBeat, int numerator, int denominator) { return ticksPerMeterBeat (ticksPerBeat, denominator) * numerator; }

juce::Array<BarTableRow> buildBarTable (int ticksPerBeat, const juce::Array<timeSignatureChange>& changes)
{
    // Without meters, the table is a single 4/4 row at bar 0, tick 0.
    if (changes.isEmpty())
        return { BarTableRow { 0, 4, 4, 0, 4 } };

    const auto& first = changes.getReference (0);
    // The first row is bar 0 at tick 0, whatever time the first change has.
    juce::Array<BarTableRow> table { BarTableRow { 0, first.numerator, sixteenthsPerBeatOf (first.denominator), 0, first.denominator } };
    juce::int64 bars = 0;

    for (int i = 0; i + 1 < changes.size(); ++i)
    {
        const auto& current = changes.getReference (i);
        const auto& next = changes.getReference (i + 1);
        const auto perBar = ticksPerBar (ticksPerBeat, current.numerator, current.denominator);

        // Counts whole bars only. At 480 ticks per beat, 4/4 from tick 0 followed by a change at
        // 4800 spans 4800 / 1920 = 2 bars. The new meter's row is therefore bar 2 but keeps tick
        // 4800. Bars of no length add nothing.
        if (perBar != 0)
            bars += ((juce::int64) next.time - current.time) / perBar;

        table.add ({ SaturatingInt::fromInt64 (bars),
                     next.numerator,
                     sixteenthsPerBeatOf (next.denominator),
                     next.time,
                     next.denominator });
    }

    return table;
}

namespace
{
juce::int64 ticksPerBarOf (int ticksPerBeat, const BarTableRow& row) { return ticksPerBar (ticksPerBeat, row.numerator, row.denominator); }

// The last row of the table that starts at or before bar `bar`.
const BarTableRow& rowOfBar (const juce::Array<BarTableRow>& table, juce::int64 bar)
{
    // buildBarTable() always returns a row, so the first row is the fallback. The scan goes over
    // every row instead of stopping early.
    const auto* row = &table.getReference (0);

    for (const auto& r : table)
        if (r.barIndex <= bar)
            row = &r;

    return *row;
}
} // namespace

int endOfBars (int ticksPerBeat, const juce::Array<timeSignatureChange>& changes, int bars)
{
    const auto table = buildBarTable (ticksPerBeat, changes);
    const auto& row = rowOfBar (table, bars);
    // Continues the row's meter past its start. With the rows above, 3 bars end at 4800 + (3 - 2)
    // * 1920 = 6720.
    return SaturatingInt::fromInt64 (row.tick + ((juce::int64) bars - row.barIndex) * ticksPerBarOf (ticksPerBeat, row));
}

int barsReaching (int ticksPerBeat, const juce::Array<timeSignatureChange>& changes, juce::int64 tick)
{
    const auto table = buildBarTable (ticksPerBeat, changes);
    const auto* row = &table.getReference (0);

    // Keeps the last row whose tick is at or before `tick`, or else the first row.
    for (const auto& r : table)
        if (r.tick <= tick)
            row = &r;

    const auto perBar = ticksPerBarOf (ticksPerBeat, *row);

    // A meter of no length can't be counted in, so the row's bar index is the answer.
    if (perBar <= 0)
        return juce::jmax (1, row->barIndex);

    // Rounds up: tick 2000 in 4/4 at 480 ticks per beat gives (2000 + 1919) / 1920 = 2 bars. Tick
    // 0 and negative ticks give 1.
    return juce::jmax (1, SaturatingInt::fromInt64 (row->barIndex + (tick - row->tick + perBar - 1) / perBar));
}
