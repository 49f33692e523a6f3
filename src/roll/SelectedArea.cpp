/*
 * A draggable rectangle spanning a tick range and a range of pitch rows. mouseDown records the
 * pointer's pitch and the ranges as they stand. Each mouseDrag measures its offset from that
 * press, lets limitMove narrow it, shifts the ranges, re-places the bounds and reports the offset
 * to onMove. mouseUp passes the final offset to onRelease only when it is not zero.
 */
#include "SelectedArea.h"

#include "Keyboard.h"
#include "score/Diagnostics.h"

SelectedArea::SelectedArea (RollView& v)
    : BasePanel (v)
{
}

SelectedArea::~SelectedArea() = default;

void SelectedArea::placeFromRange()
{
    const auto x0 = xAtTick (startTick), x1 = xAtTick (endTick);
    const auto rowA = rowOfPitch (keyboard, firstPitch);
    const auto rowB = rowOfPitch (keyboard, secondPitch);

    float y, height;

    // Whichever row starts at the smaller y gives the top, and the height runs to the other row's
    // end. For example, rows starting at y 100 and 40, both 10 high, give y 40 and height 70.
    if (rowA.getStart() > rowB.getStart())
    {
        y = rowB.getStart();
        height = rowA.getLength() + (rowA.getStart() - rowB.getStart());
    }
    else
    {
        y = rowA.getStart();
        height = rowB.getLength() + (rowB.getStart() - rowA.getStart());
    }

    setBounds ((int) juce::jmin (x0, x1), (int) y, (int) std::abs (x1 - x0), (int) height);
}

void SelectedArea::mouseEnter (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor); }

void SelectedArea::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (getParentComponent() != nullptr ? getParentComponent()->getMouseCursor() : juce::MouseCursor());
}

void SelectedArea::mouseDown (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    // Measured in the parent's coordinates, the same space as the drag's pointer, because the area
    // itself moves during the drag.
    const auto y = parent != nullptr ? e.getEventRelativeTo (parent).position.y : e.position.y;

    pitchAtPress = YtoPitch (keyboard, y);
    startTickAtPress = startTick;
    endTickAtPress = endTick;
    firstPitchAtPress = firstPitch;
    secondPitchAtPress = secondPitch;

    if (onPress)
        onPress();
}

void SelectedArea::mouseDrag (const juce::MouseEvent& e)
{
    const auto drag = dragPositionOnParent (e, view.division());

    if (! drag)
        return;

    auto tickOffset = drag->cell.start - drag->pressCellStart;
    auto pitchOffset = YtoPitch (keyboard, drag->pointer.y) - pitchAtPress;

    if (limitMove)
        std::tie (tickOffset, pitchOffset) = limitMove (tickOffset, pitchOffset);

    Diagnostics::write ("try to move selected area => offsetTick:" + juce::String (tickOffset) + " ,offsetPitch:" + juce::String (pitchOffset) + ")");

    firstPitch = firstPitchAtPress + pitchOffset;
    secondPitch = secondPitchAtPress + pitchOffset;
    startTick = startTickAtPress + tickOffset;
    endTick = endTickAtPress + tickOffset;

    placeFromRange();

    if (onMove)
        onMove (tickOffset, pitchOffset);
}

void SelectedArea::mouseUp (const juce::MouseEvent&)
{
    const auto tickOffset = startTick - startTickAtPress;
    // Comparing only the start tick and the first pitch is enough, since all four values moved by
    // the same offsets.
    const auto pitchOffset = firstPitch - firstPitchAtPress;

    if ((tickOffset != 0 || pitchOffset != 0) && onRelease)
        onRelease (tickOffset, pitchOffset);
}

void SelectedArea::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (getLocalBounds(), 1);
    g.setColour (juce::Colour (fillColour));
    g.fillRect (getLocalBounds());
}
