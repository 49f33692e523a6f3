/*
 * Keeps the roll's shared view state. Only a change of grid division is broadcast.
 */
#include "RollView.h"

RollView::RollView (vocalMetadata& s, Keyboard& k)
    : score (s)
    , keyboard (k)
{
}

void RollView::setDivision (int cellsPerWholeNote)
{
    if (cellsPerWholeNote == gridDivision)
        return;

    gridDivision = cellsPerWholeNote;
    sendChangeMessage();
}

double RollView::pixelsPerTickOf (double zoomValue) const
{
    // For example, zoom 0.2 at 960 ticks a beat gives 0.1 pixels per tick: the same 96-pixel beat
    // as zoom 0.2 at 480 ticks.
    return score.ticksPerBeat > 0 ? zoomValue * 480.0 / score.ticksPerBeat : zoomValue;
}
