#pragma once

#include "score/curvePoint.h"

#include <juce_core/juce_core.h>

#include <vector>

// A stroke on one of the song's curves: what it leaves of the curve. The curve keeps its
// shape on both sides of the stroke, and a curve back at its flat value everywhere is
// empty again, so it sings as if never drawn.
class CurveEdit
{
public:
    // The curve's value at a tick: points joined by straight lines, held before the first
    // and after the last, `flat` without points.
    static double valueAt (const juce::Array<curvePoint>& points, int tick, double flat);

    // The stroke's points (in any order; the last one drawn at a tick wins) in place of the
    // curve between its first and last tick.
    static juce::Array<curvePoint> drawn (const juce::Array<curvePoint>& points, std::vector<curvePoint> stroke, double flat);

    // The curve back at `flat` between two ticks.
    static juce::Array<curvePoint> reset (const juce::Array<curvePoint>& points, int from, int to, double flat);

private:
    CurveEdit() = delete;
};
