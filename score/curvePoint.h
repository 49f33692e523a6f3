#pragma once

// One point of an expression curve: the value at `tick`, joined by a straight line to the
// next point.
struct curvePoint
{
    int tick = 0;
    double value = 0.0;

    bool operator== (const curvePoint& other) const { return tick == other.tick && value == other.value; }
    bool operator!= (const curvePoint& other) const { return ! operator== (other); }
};
