/*
 * Holds the meter list on its own, with no derived map. User edits go through TempoMap's mark
 * helpers and fire onChange, while a whole list loaded by setTimeSignatureChanges does not.
 */
#include "TimeSignatureEditor.h"

void TimeSignatureEditor::setTimeSignatureChanges (juce::Array<timeSignatureChange> changes)
{
    timeSignatureChanges = std::move (changes);
}

void TimeSignatureEditor::setTimeSignatureAt (int tick, int numerator, int denominator, bool ownMark)
{
    // This uses the same mark rule as tempo: its own mark at a bar start, otherwise the meter in
    // force at the tick is changed.
    auto& mark = TempoMap::markAt (timeSignatureChanges, tick, ownMark);
    mark.numerator = numerator;
    mark.denominator = denominator;

    if (onChange)
        onChange();
}

bool TimeSignatureEditor::removeTimeSignatureAt (int tick)
{
    // False means nothing was removed, so listeners are not told of a change.
    if (! TempoMap::removeMarkAt (timeSignatureChanges, tick))
        return false;

    if (onChange)
        onChange();

    return true;
}

TempoMap::Meter TimeSignatureEditor::meterAt (int tick) const { return TempoMap::meterAt (timeSignatureChanges, tick); }
