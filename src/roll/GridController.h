#pragma once

#include "RollView.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The grid selector: how many cells a whole note has, for every snap of the roll. The
// choice goes into the roll's view, and is broadcast (asynchronously) to be kept.
class GridController : public juce::Component
    , public juce::ChangeBroadcaster
{
public:
    static constexpr int offId = 100000;

    explicit GridController (RollView& view);
    ~GridController() override;

    // Cells per whole note, or 0 when the grid is off.
    int division() const;

    void resized() override;

    juce::ComboBox comboBox;

private:
    RollView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridController)
};
