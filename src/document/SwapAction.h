#pragma once

#include <juce_data_structures/juce_data_structures.h>

// One undo step that puts a value back as it was: a tempo map, a meter list, a song's
// header. `apply` makes the value the one in force and does what follows from it.
template <typename Value>
class SwapAction : public juce::UndoableAction
{
public:
    SwapAction (Value valueBefore, Value valueAfter, std::function<void (const Value&)> applyValue, int units = 10)
        : before (std::move (valueBefore))
        , after (std::move (valueAfter))
        , apply (std::move (applyValue))
        , sizeInUnits (units)
    {
    }

    bool perform() override
    {
        apply (after);
        return true;
    }

    bool undo() override
    {
        apply (before);
        return true;
    }

    int getSizeInUnits() override { return sizeInUnits; }

private:
    Value before, after;
    std::function<void (const Value&)> apply;
    int sizeInUnits;
};
