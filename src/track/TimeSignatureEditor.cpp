#include "TimeSignatureEditor.h"

void TimeSignatureEditor::setTimeSignatureChanges (juce::Array<timeSignatureChange> changes)
{
    timeSignatureChanges = std::move (changes);
}

void TimeSignatureEditor::setTimeSignatureAt (int tick, int numerator, int denominator, bool ownMark)
{
    auto inForce = 0;

    for (int i = 0; i < timeSignatureChanges.size(); ++i)
        if (timeSignatureChanges.getReference (i).time <= tick)
            inForce = i;

    if (timeSignatureChanges.isEmpty())
    {
        timeSignatureChanges.add ({ 0, numerator, denominator });
    }
    else if (ownMark && timeSignatureChanges.getReference (inForce).time != tick && tick > 0)
    {
        timeSignatureChanges.insert (inForce + 1, { tick, numerator, denominator });
    }
    else
    {
        timeSignatureChanges.getReference (inForce).numerator = numerator;
        timeSignatureChanges.getReference (inForce).denominator = denominator;
    }

    if (onChange)
        onChange();
}

bool TimeSignatureEditor::removeTimeSignatureAt (int tick)
{
    for (int i = 1; i < timeSignatureChanges.size(); ++i)
    {
        if (timeSignatureChanges.getReference (i).time == tick)
        {
            timeSignatureChanges.remove (i);

            if (onChange)
                onChange();

            return true;
        }
    }

    return false;
}

TempoMap::Meter TimeSignatureEditor::meterAt (int tick) const { return TempoMap::meterAt (timeSignatureChanges, tick); }
