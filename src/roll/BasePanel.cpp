/*
 * Combines a component with the shared time geometry, and turns a child's drag into its parent's
 * coordinates and grid cells.
 */
#include "BasePanel.h"

BasePanel::BasePanel (RollView& v)
    : Bars (v)
{
}

BasePanel::~BasePanel() = default;

std::optional<BasePanel::DragPosition> BasePanel::dragPositionOnParent (const juce::MouseEvent& e, int division)
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return std::nullopt;

    const auto pointer = e.getEventRelativeTo (parent).position;
    // The press point in parent space: the current pointer minus the distance moved since the
    // press.
    const auto pressX = pointer.x - (e.position.x - e.mouseDownPosition.x);
    return DragPosition { pointer, gridCell (tickAtX (pressX), division).start, gridCell (tickAtX (pointer.x), division) };
}
