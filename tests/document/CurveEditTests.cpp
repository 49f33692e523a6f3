#include "document/CurveEdit.h"

#include <gtest/gtest.h>

namespace
{
juce::Array<curvePoint> curve (std::initializer_list<curvePoint> points) { return juce::Array<curvePoint> (points); }

// The curve's values at the ticks, as a listener would hear them.
std::vector<double> valuesAt (const juce::Array<curvePoint>& points, std::initializer_list<int> ticks)
{
    std::vector<double> values;
    for (const auto tick : ticks)
        values.push_back (CurveEdit::valueAt (points, tick, 0.5));
    return values;
}
} // namespace

// A stroke changes the curve where it is drawn and nowhere else; a curve put back to its
// flat value is no curve at all.
TEST (CurveEdit, AStrokeChangesOnlyWhereItIsDrawn)
{
    const auto ramp = curve ({ { 0, 0.0 }, { 1000, 1.0 } });

    const struct
    {
        const char* name;
        juce::Array<curvePoint> before;
        std::vector<curvePoint> stroke;
        std::vector<double> expected; // at 0, 250, 500, 750, 1000, 2000
    } cases[] = {
        { "on an empty curve", {}, { { 400, 0.9 }, { 600, 0.9 } }, { 0.5, 0.5, 0.9, 0.5, 0.5, 0.5 } },
        { "over a ramp", ramp, { { 400, 0.1 }, { 600, 0.1 } }, { 0.0, 0.25, 0.1, 0.75, 1.0, 1.0 } },
        { "drawn backwards, the last at a tick winning", {}, { { 600, 0.9 }, { 500, 0.2 }, { 400, 0.9 }, { 500, 0.8 } }, { 0.5, 0.5, 0.8, 0.5, 0.5, 0.5 } },
        { "from the song's start", ramp, { { 0, 0.3 }, { 500, 0.3 } }, { 0.3, 0.3, 0.3, 0.75, 1.0, 1.0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valuesAt (CurveEdit::drawn (c.before, c.stroke, 0.5), { 0, 250, 500, 750, 1000, 2000 }), c.expected) << c.name;

    const auto drawn = CurveEdit::drawn ({}, { { 400, 0.9 }, { 600, 0.9 } }, 0.5);
    EXPECT_TRUE (CurveEdit::reset (drawn, 800, 300, 0.5).isEmpty());
    EXPECT_EQ (valuesAt (CurveEdit::reset (ramp, 0, 500, 0.5), { 250, 750 }), (std::vector<double> { 0.5, 0.75 }));
}
