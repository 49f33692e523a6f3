#pragma once

#include "BasePanel.h"
#include "model/StateController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The bar ruler along the roll's top: bar numbers, the tempo and meter marks, how far
// the rendered audio reaches, and a click that moves the play head. A double-click on a
// mark edits it, a right-click takes it out.
class TimeLinePanel : public BasePanel
    , public juce::SettableTooltipClient
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff000000;
    static constexpr juce::uint32 audioColour = 0xffdaa520;
    static constexpr juce::uint32 numberColour = 0xfffffdf6;
    static constexpr juce::uint32 tempoMarkColour = 0xffe07b39;
    static constexpr juce::uint32 meterMarkColour = 0xff3f8fd2;

    // A tempo or meter mark as drawn on the ruler.
    struct Mark
    {
        bool tempo = true;
        int tick = 0;
        juce::String text;
        juce::Rectangle<float> area;
    };

    // The marks that show, left to right.
    std::vector<Mark> marks() const;

    // A mark was double-clicked, or right-clicked (never the first of its kind).
    std::function<void (bool tempo, int tick)> onEditMark, onRemoveMark;

    TimeLinePanel (RollView& view, StateController& state);
    ~TimeLinePanel() override;

    // Places the play head at the x of the click.
    std::function<void (double)> onClick;

    // Where the rendered audio ends; 0 when there is none.
    int audioEndTick = 0;
    // The audio was rendered from another score than the one shown: its mark is dimmer.
    bool audioOutOfDate = false;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

private:
    const Mark* markAt (const std::vector<Mark>& shown, juce::Point<float> point) const;
    int numberEvery() const;

    StateController& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeLinePanel)
};
