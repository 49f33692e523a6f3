#pragma once

#include "curvePoint.h"
#include "TempoMapEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

// One expression curve on the song's time line: points joined by straight lines, held
// flat before the first and after the last. Two points at the same time make a step.
class Lane
{
public:
    struct Point
    {
        double seconds = 0.0, value = 0.0;
    };

    Lane() = default;
    explicit Lane (std::vector<Point> points);

    // A curve drawn in ticks, on the song's time line through its tempo map.
    static Lane inSeconds (const juce::Array<curvePoint>& points, const juce::Array<TempoMapEntry>& map, int ticksPerBeat);

    bool isEmpty() const { return points.empty(); }

    // `flat` where the lane has no points.
    double valueAt (double seconds, double flat) const;

    // The mean value between two times.
    double meanOver (double from, double to, double flat) const;

    // The lane from `from` to `to` as text, for the key of what is sung there: the values at
    // both ends and every point between, at sample positions from `from` at `rate`. Empty
    // for an empty lane, so a song without curves keeps its keys.
    juce::String describe (double from, double to, double rate) const;

    // The same curve on a time line that starts `origin` seconds later.
    Lane from (double origin) const;

private:
    std::vector<Point> points;
};
