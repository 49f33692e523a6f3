#pragma once

#include <algorithm>

// The value at `t` of points in time order joined by straight lines, held flat before the
// first and after the last, `flat` without points; at a step (two points at one time) the
// later value holds from its time on. `timeOf` reads a point's time. Curves in ticks and
// curves in seconds both go through here.
template <typename Point, typename TimeOf>
double valueAlong (const Point* begin, const Point* end, double t, double flat, TimeOf timeOf)
{
    if (begin == end)
        return flat;

    const auto* after = std::upper_bound (begin, end, t, [&timeOf] (double time, const Point& p) { return time < timeOf (p); });

    if (after == begin)
        return begin->value;

    if (after == end)
        return (end - 1)->value;

    const auto& a = *(after - 1);
    return a.value + (after->value - a.value) * (t - timeOf (a)) / (timeOf (*after) - timeOf (a));
}
