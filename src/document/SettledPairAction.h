#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// Two edits of separate data as one, with `last` applied last both ways, where an undo
// step would take them in reverse. What follows from `first` alone (a song grown to hold
// notes of another song) is then settled by `last` (that song's header, as it was).
class SettledPairAction : public juce::UndoableAction
{
public:
    SettledPairAction (std::unique_ptr<juce::UndoableAction> firstAction, std::unique_ptr<juce::UndoableAction> lastAction);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    std::unique_ptr<juce::UndoableAction> first, last;
};
