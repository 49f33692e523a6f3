#include "TimeLinePanel.h"

#include "MeterWalk.h"

TimeLinePanel::TimeLinePanel (RollView& v, StateController& st)
    : BasePanel (v)
    , state (st)
{
}

TimeLinePanel::~TimeLinePanel() = default;

void TimeLinePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    if (state.get() != StateController::loaded)
        return;

    if (audioEndTick > 0)
    {
        if (const auto x = xAtTick (audioEndTick); x > 0.0)
        {
            g.setColour (juce::Colour (audioColour).withMultipliedAlpha (audioOutOfDate ? 0.4f : 1.0f));
            g.fillRect (0.0f, 0.0f, (float) x, (float) getHeight());
        }
    }

    g.setFont (10.0f);
    g.setColour (juce::Colour (numberColour));
    const auto visibleStart = view.visibleStart;

    // Zoomed far out, every second or fourth bar is numbered so the numbers stay apart.
    const auto* first = timeSignatureInForce (0);
    const auto barWidth = first != nullptr ? barTicks (*first) * pixelsPerTick : 0.0;
    auto every = 1;

    while (barWidth > 0.0 && barWidth * every < 24.0 && every < 64)
        every *= 2;

    MeterWalk::forEachBar (*this, view.visibleEnd, [&] (juce::int64 barStart, const timeSignatureChange&, juce::int64) {
        if ((double) barStart >= visibleStart && (barNumberAt ((int) barStart) - 1) % every == 0)
            g.drawText (juce::String (barNumberAt ((int) barStart)),
                        juce::Rectangle<double> (xAtTick ((int) barStart) + 2.0, 3.0, 30.0, (double) getHeight()).toFloat(),
                        juce::Justification::topLeft,
                        true);
        return true;
    });
}

void TimeLinePanel::mouseUp (const juce::MouseEvent& e)
{
    if (onClick)
        onClick ((double) e.position.x);
}
