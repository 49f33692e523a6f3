#pragma once

// One point of an expression curve: the value at `tick`, joined by a straight line to the
// next point.
struct curvePoint
{
    int tick = 0;
    double value = 0.0;
};
