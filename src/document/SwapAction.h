#pragma once

#include <juce_data_structures/juce_data_structures.h>

// One undo step that puts a value back as it was: a tempo map, a meter list, a song's
// header. `apply` makes the value the one in force and does what follows from it.
template <typename Value>
class SwapAction : public juce::UndoableAction
{
public:
    // `merging`: a swap performed after this one in the same step joins it, as typing does.
    SwapAction (Value valueBefore, Value valueAfter, std::function<void (const Value&)> applyValue, int units = 10, bool merging = false)
        : before (std::move (valueBefore))
        , after (std::move (valueAfter))
        , apply (std::move (applyValue))
        , sizeInUnits (units)
        , merges (merging)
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

    // One swap from the first before to the last after, so undoing a long run of typing
    // applies one value, not every keystroke's.
    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        auto* later = dynamic_cast<SwapAction*> (next);

        if (! merges || later == nullptr || ! later->merges)
            return nullptr;

        return std::make_unique<SwapAction> (before, later->after, apply, juce::jmax (sizeInUnits, later->sizeInUnits), true).release();
    }

private:
    Value before, after;
    std::function<void (const Value&)> apply;
    int sizeInUnits;
    bool merges;
};
