#pragma once

#include "ModeDrawButton.h"

#include "RollView.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The switch between draw mode (clicks on the empty roll make notes) and select mode
// (drags on the empty roll draw a rubber band), kept in the roll's view, which reads it
// at its next event.
class ModeController : public juce::Component
{
public:
    static constexpr int drawMode = RollView::drawMode;
    static constexpr int selectMode = RollView::selectMode;

    explicit ModeController (RollView& view);
    ~ModeController() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Switches the mode as the buttons do.
    void choose (int newMode);

    // Called after each switch, with the new mode.
    std::function<void (int)> onModeChanged;

    ModeDrawButton editorButton { "editor" };
    ModeDrawButton selectorButton { "selector" };

private:
    RollView& view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeController)
};
