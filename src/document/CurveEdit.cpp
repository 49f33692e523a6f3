/*
 * Builds the curve a stroke leaves: the stroke replaces the span between its end ticks, anchors
 * read from the old curve pin its shape just outside, then points inside level runs are dropped.
 * reset() is a stroke of two flat points.
 */
#include "CurveEdit.h"

#include "score/PointLine.h"

#include <algorithm>

double CurveEdit::valueAt (const juce::Array<curvePoint>& points, int tick, double flat)
{
    // Delegates to valueAlong, keyed on each point's tick as a double.
    return valueAlong (points.begin(), points.end(), (double) tick, flat, [] (const curvePoint& p) { return (double) p.tick; });
}

juce::Array<curvePoint> CurveEdit::drawn (const juce::Array<curvePoint>& points, std::vector<curvePoint> stroke, double flat)
{
    if (stroke.empty())
        return points;

    // The sort is stable, so points drawn at one tick stay in drawing order and the loop below
    // keeps the last of them.
    std::stable_sort (stroke.begin(), stroke.end(), [] (const curvePoint& a, const curvePoint& b) { return a.tick < b.tick; });

    // One point a tick: the last drawn there.
    std::vector<curvePoint> line;

    for (const auto& point : stroke)
    {
        if (! line.empty() && line.back().tick == point.tick)
            line.back() = point;
        else
            line.push_back (point);
    }

    const auto from = line.front().tick, to = line.back().tick;
    juce::Array<curvePoint> result;

    for (const auto& point : points)
        if (point.tick < from)
            result.add (point);

    // The curve as it was just outside the stroke, so its shape there stays.
    if (from > 0)
        result.add ({ from - 1, valueAt (points, from - 1, flat) });

    for (const auto& point : line)
        result.add (point);

    // The closing anchor is always added, the opening one only when from > 0. Example: old points
    // (0,0) and (100,10), stroke over 40..60: anchors (39,3.9) and (61,6.1).
    result.add ({ to + 1, valueAt (points, to + 1, flat) });

    for (const auto& point : points)
        if (point.tick > to)
            result.add (point);

    // Points inside a level run say nothing; a curve flat everywhere is no curve.
    juce::Array<curvePoint> kept;

    // The comparison is exact: a point goes only when both neighbours hold its very value, so each
    // run keeps its two ends.
    for (int i = 0; i < result.size(); ++i)
    {
        const auto value = result.getReference (i).value;
        const auto samePrevious = i > 0 && result.getReference (i - 1).value == value;
        const auto sameNext = i + 1 < result.size() && result.getReference (i + 1).value == value;

        if (! (samePrevious && sameNext))
            kept.add (result.getReference (i));
    }

    if (std::all_of (kept.begin(), kept.end(), [flat] (const curvePoint& p) { return p.value == flat; }))
        kept.clear();

    return kept;
}

juce::Array<curvePoint> CurveEdit::reset (const juce::Array<curvePoint>& points, int from, int to, double flat)
{
    // min and max let the ticks come in either order; equal ticks collapse to one point.
    return drawn (points, { { std::min (from, to), flat }, { std::max (from, to), flat } }, flat);
}
