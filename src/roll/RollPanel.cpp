/*
 * Paints the roll's background. Until the state is loaded, it shows a hint instead. Once loaded,
 * it paints the pitch rows, then grid lines when a division is set, then beat and bar lines, so
 * bar lines land on top. It repaints on any change from the keyboard or the view, and it detaches
 * from both in the destructor.
 */
#include "RollPanel.h"

#include "Keyboard.h"
#include "MeterWalk.h"
#include "style/StyleResources.h"

RollPanel::RollPanel (RollView& v, StateController& st)
    : BasePanel (v)
    , state (st)
{
    keyboard.addChangeListener (this);
    view.addChangeListener (this);
}

RollPanel::~RollPanel()
{
    keyboard.removeChangeListener (this);
    view.removeChangeListener (this);
}

void RollPanel::resized() {}

void RollPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &keyboard || source == &view)
        repaint();
}

float RollPanel::bottom() const { return (float) (getHeight() - view.scrollBarHeight); }

void RollPanel::paint (juce::Graphics& g)
{
    if (state.get() != StateController::loaded)
    {
        const auto converting = state.get() == StateController::converting;
        g.setColour (juce::Colour (hintColour));
        g.setFont (StyleResources::hintFont());
        g.drawFittedText (converting ? "LOADING..." : "DRAG THE MIDI FILE", getLocalBounds(), juce::Justification::centred, 1);

        // An empty roll is also drawn on.
        if (! converting)
        {
            // Placed half the height plus the hint font's height down, so the line sits just below
            // the centred hint.
            const auto below = getLocalBounds().withTrimmedTop (getHeight() / 2 + (int) StyleResources::hintFont().getHeight()).withHeight (20);
            g.setColour (juce::Colour (hintColour).withAlpha (0.7f));
            g.setFont (juce::Font (13.0f));
            g.drawFittedText ("or draw notes with the pencil", below, juce::Justification::centredTop, 1);
        }

        return;
    }

    paintRows (g);

    if (view.division() != 0)
        paintGridLines (g);

    paintBeatAndBarLines (g);
}

void RollPanel::paintRows (juce::Graphics& g) const
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    const auto width = (float) getWidth();
    const auto panel = getLocalBounds().toFloat();

    for (int pitch = 0; pitch <= 127; ++pitch)
    {
        const auto key = keyboard.getRectangleForKey (pitch);

        if (key.isEmpty() || ! key.intersects (panel))
            continue;

        const auto row = rowOfPitch (keyboard, pitch);
        auto top = row.getStart();
        auto height = row.getLength();

        if (top > bottom() || top + height < 0.0f)
            continue;

        // Rows are cut at bottom() so they stop above the scroll bar, and a row partly above the
        // top is trimmed to start at 0. For example, top -6 and height 10 become top 0 and height
        // 4.
        if (top + height > bottom())
            height = bottom() - top;

        if (top < 0.0f && height + top > 0.0f)
        {
            height += top;
            top = 0.0f;
        }

        g.setColour (juce::Colour (Keyboard::isBlackKey (pitch) ? blackRowColour : whiteRowColour));
        g.fillRect (0.0f, top, width, height);
        g.setColour (juce::Colour (rowLineColour));
        g.drawHorizontalLine (juce::roundToInt (top), 0.0f, width);
    }
}

void RollPanel::paintGridLines (juce::Graphics& g) const
{
    const auto division = view.division();
    const auto visibleStart = view.visibleStart;
    const auto visibleEnd = view.visibleEnd;
    g.setColour (juce::Colour (gridLineColour));

    MeterWalk::forEachBar (*this, visibleEnd, [&] (juce::int64 barStart, const timeSignatureChange& meter, juce::int64 barLength) {
        // Ticks per grid cell: barLength / numerator is one beat, times denominator is a whole
        // note, divided into division cells. For example, a 4/4 bar of 1920 ticks with division 16
        // gives 1920/4*4/16 = 120.
        const auto step = barLength / meter.numerator * meter.denominator / division;

        // Bars wholly left of the view draw nothing that would show; lines packed closer
        // than a few pixels would only grey the roll over.
        if (step <= 0 || barStart + barLength < visibleStart || (double) step * pixelsPerTick < minLineGap)
            return step > 0;

        for (auto u = barStart; u < barStart + barLength; u += step)
            g.drawVerticalLine (juce::roundToInt (xAtTick ((int) u)), 0.0f, bottom());

        return true;
    });
}

void RollPanel::paintBeatAndBarLines (juce::Graphics& g) const
{
    const auto visibleStart = view.visibleStart;
    const auto visibleEnd = view.visibleEnd;

    // For example, at 480 ticks a beat and 0.005 pixels per tick a beat is 2.4 pixels wide, so
    // only bar lines are drawn.
    const auto beatsShown = (double) score.ticksPerBeat * pixelsPerTick >= minLineGap;

    MeterWalk::forEachBeat (*this, visibleEnd, [&] (juce::int64 tick, bool onBarLine) {
        // Beats left of visibleStart are passed over here.
        if ((double) tick >= visibleStart && (onBarLine || beatsShown))
        {
            g.setColour (juce::Colour (onBarLine ? barLineColour : beatLineColour));
            g.drawVerticalLine (juce::roundToInt (xAtTick ((int) tick)), 0.0f, bottom());
        }
    });
}
