#pragma once

#include "score/vocalMetadata.h"

#include <juce_events/juce_events.h>

class Keyboard;

// How the roll shows the song, shared by all its panels: the time axis (the score's
// meter, the visible ticks and the zoom), the pitch axis (the keyboard), the grid, the
// mode and the play head. Panels read it at every event and paint; a new grid is
// broadcast, so the background repaints.
class RollView : public juce::ChangeBroadcaster
{
public:
    static constexpr int drawMode = 0;
    static constexpr int selectMode = 1;

    // The zoom's range, in pixels per tick at 480 ticks a beat.
    // At the least, 32 bars of 4/4 fit in 1000 pixels.
    static constexpr double minZoom = 0.015;
    static constexpr double maxZoom = 0.8;
    static constexpr double defaultZoom = 0.2;

    RollView (vocalMetadata& score, Keyboard& keyboard);

    vocalMetadata& score;
    Keyboard& keyboard;

    // The ticks from the left edge to the right edge of the roll.
    double visibleStart = 0.0;
    double visibleEnd = 60.0;

    // The zoom as chosen, and the pixels per tick it gives under the score's ticks per beat.
    double zoom = defaultZoom;
    double pixelsPerTick = 0.2;

    // Where the play head was put (the player's position shows while it plays).
    int playheadTick = 0;

    // Draw mode: clicks on the empty roll make notes; select mode: drags draw a rubber band.
    int mode = selectMode;

    // The scroll bar's height under the panels: rows end above it.
    int scrollBarHeight = 0;

    // Grid cells per whole note, or 0 with the grid off.
    int division() const { return gridDivision; }
    void setDivision (int cellsPerWholeNote);

    // Pixels per tick for a zoom value: a beat is as wide in every file.
    double pixelsPerTickOf (double zoomValue) const;

private:
    int gridDivision = 4;

    JUCE_DECLARE_NON_COPYABLE (RollView)
};
