/*
 * Converts ticks to x pixels and back through the view's visible start and zoom, and derives beat,
 * bar and grid lengths from the score's meter changes, which every call reads afresh. Every meter
 * lookup walks the change list from its end, so the list is taken to be in ascending time order.
 * Length products are formed in 64 bits before SaturatingInt brings them back to int.
 */
#include "Bars.h"

#include "score/SaturatingInt.h"
#include "score/TempoMap.h"

#include <cmath>
#include <limits>

Bars::Bars (RollView& v)
    : view (v)
    , score (v.score)
    , keyboard (v.keyboard)
    , pixelsPerTick (v.pixelsPerTick)
{
}

// Ticks from the left edge plus the view's start: at 0.1 pixels per tick and a start of 960, x =
// 50 gives 1460.
int Bars::tickAtX (double x) const { return SaturatingInt::fromDouble (x / pixelsPerTick + view.visibleStart); }

double Bars::xAtTick (int tick) const { return (tick - view.visibleStart) * pixelsPerTick; }

const timeSignatureChange* Bars::timeSignatureInForce (int tick) const
{
    const auto& changes = score.timeSignatureChanges;

    // Scanning back from the last change, the first one not after the tick is in force; an empty
    // list or a tick before the first change gives nullptr.
    for (int i = changes.size(); --i >= 0;)
        if (changes.getReference (i).time <= tick)
            return &changes.getReference (i);

    return nullptr;
}

int Bars::beatTicks (const timeSignatureChange& change) const
{
    if (change.denominator <= 0 || score.ticksPerBeat <= 0)
        return 0;

    return SaturatingInt::fromInt64 (ticksPerMeterBeat (score.ticksPerBeat, change.denominator));
}

int Bars::barTicks (const timeSignatureChange& change) const
{
    return change.numerator > 0 ? SaturatingInt::fromInt64 ((juce::int64) beatTicks (change) * change.numerator) : 0;
}

int Bars::gridStep (const timeSignatureChange& change, int division) const
{
    if (division <= 0 || change.denominator <= 0)
        return 0;

    // Denominator beats divided by the division: a 480-tick beat under denominator 4 makes 1920,
    // so division 16 gives a step of 120.
    return SaturatingInt::fromInt64 ((juce::int64) change.denominator * beatTicks (change) / division);
}

Bars::GridCell Bars::gridCell (int tick, int division) const
{
    if (division == 0)
        return { tick, tick };

    const auto* meter = timeSignatureInForce (tick);

    if (meter == nullptr)
        return { 0, 0 };

    const auto barLength = (juce::int64) barTicks (*meter);
    const auto step = (juce::int64) gridStep (*meter, division);

    // A meter without length has no grid to snap to.
    if (barLength <= 0 || step <= 0)
        return { tick, tick };

    const auto positionInBar = ((juce::int64) tick - meter->time) % barLength;
    const auto start = tick - positionInBar % step;
    // Cells are cut at the next bar line: in a 1440-tick bar with a 1920-tick step, tick 100 gives
    // start 0 and end 1440.
    const auto nextBarLine = tick - positionInBar + barLength;

    return { SaturatingInt::fromInt64 (start), SaturatingInt::fromInt64 (juce::jmin (start + step, nextBarLine)) };
}

int Bars::barNumberAt (int tick) const
{
    const auto& changes = score.timeSignatureChanges;
    juce::int64 bars = 0;
    auto end = (juce::int64) tick;

    for (int i = changes.size(); --i >= 0;)
    {
        const auto& change = changes.getReference (i);

        if (change.time > end)
            continue;

        // Each meter counts only whole bars up to the next later change: 4/4 (1920) at 0 and 3/4
        // (1440) at 3000 put tick 6000 after 2 + 1 bars, in bar 4.
        if (const auto length = barTicks (change); length > 0)
            bars += (end - change.time) / length;

        end = change.time;
    }

    return SaturatingInt::fromInt64 (bars + 1);
}

BarsData Bars::positionAt (int tick) const
{
    BarsData position;
    const auto* meter = timeSignatureInForce (tick);

    if (meter == nullptr)
        return position;

    const auto beatLength = beatTicks (*meter);
    const auto barLength = barTicks (*meter);

    if (beatLength <= 0 || barLength <= 0)
        return position;

    const auto positionInBar = (int) (((juce::int64) tick - meter->time) % barLength);
    // A sixteenth is the beat over 16/denominator, so 480/4 = 120 under denominator 4; a
    // denominator above 16 makes the whole beat one sixteenth.
    const auto sixteenthLength = juce::jmax (1, beatLength / juce::jmax (16 / meter->denominator, 1));

    position.isBarStart = positionInBar == 0;
    position.beat = positionInBar / beatLength + 1;
    position.sixteenth = (positionInBar % beatLength) / sixteenthLength + 1;
    position.ticksPerBar = barLength;
    position.numerator = meter->numerator;
    position.denominator = meter->denominator;
    position.bar = barNumberAt (tick);
    return position;
}
