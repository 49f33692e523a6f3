/*
 * Builds and reads expression lanes. Points are converted from ticks to seconds through the tempo
 * map and sorted by time. They are read by straight-line interpolation through valueAlong, which
 * meanOver samples and describe turns into key text.
 */
#include "Lane.h"

#include "PointLine.h"
#include "TempoMap.h"

#include <algorithm>

Lane::Lane (std::vector<Point> pointsToUse)
    : points (std::move (pointsToUse))
{
    // Stable, so two points at the same time keep their given order and make the step in the right
    // direction.
    std::stable_sort (points.begin(), points.end(), [] (const Point& a, const Point& b) { return a.seconds < b.seconds; });
}

Lane Lane::inSeconds (const juce::Array<curvePoint>& points, const juce::Array<TempoMapEntry>& map, int ticksPerBeat)
{
    std::vector<Point> timed;

    for (const auto& point : points)
        timed.push_back ({ TempoMap::secondsAtTick (map, point.tick, ticksPerBeat), point.value });

    return Lane (std::move (timed));
}

double Lane::valueAt (double seconds, double flat) const
{
    return valueAlong (points.data(), points.data() + points.size(), seconds, flat, [] (const Point& p) { return p.seconds; });
}

double Lane::meanOver (double from, double to, double flat) const
{
    if (points.empty() || to <= from)
        return valueAt (from, flat);

    // Sampled finely enough for a curve drawn by hand over one note.
    constexpr int steps = 32;
    double sum = 0.0;

    // Samples the midpoints of 32 equal slices: from 1 s to 2 s, the first sample is at 1.015625
    // s.
    for (int i = 0; i < steps; ++i)
        sum += valueAt (from + (to - from) * (i + 0.5) / steps, flat);

    return sum / steps;
}

juce::String Lane::describe (double from, double to, double rate) const
{
    if (points.empty())
        return {};

    juce::String text;
    text << juce::String (valueAt (from, 0.0), 3);

    const auto first = std::upper_bound (points.begin(), points.end(), from, [] (double t, const Point& p) { return t < p.seconds; });

    // Only points strictly after `from` and before `to`; at rate 44100, a point 0.5 s after `from`
    // is written as 22050.
    for (auto p = first; p != points.end() && p->seconds < to; ++p)
        text << ";" << (juce::int64) std::llround ((p->seconds - from) * rate) << ":" << juce::String (p->value, 3);

    return text << ";" << juce::String (valueAt (to, 0.0), 3);
}

Lane Lane::from (double origin) const
{
    auto moved = *this;

    for (auto& point : moved.points)
        point.seconds -= origin;

    return moved;
}
