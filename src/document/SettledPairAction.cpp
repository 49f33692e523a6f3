/*
 * Runs two owned actions first then last, for perform and undo alike; if first fails, last is not
 * run.
 */
#include "SettledPairAction.h"

SettledPairAction::SettledPairAction (std::unique_ptr<juce::UndoableAction> firstAction, std::unique_ptr<juce::UndoableAction> lastAction)
    : first (std::move (firstAction))
    , last (std::move (lastAction))
{
}

bool SettledPairAction::perform() { return first->perform() && last->perform(); }

bool SettledPairAction::undo() { return first->undo() && last->undo(); }

int SettledPairAction::getSizeInUnits() { return first->getSizeInUnits() + last->getSizeInUnits(); }
