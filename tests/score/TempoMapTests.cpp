/*
 * Tests TempoMap's conversions between ticks and seconds, the entries that TempoMap::build and
 * TempoMap::single return, the tempo and meter in force at a tick, the rows of buildBarTable and
 * how extreme inputs are clamped. Where no tempo or meter applies, the expected values are 120 bpm
 * and 4/4.
 */
#include "score/TempoMap.h"
#include "support/ScoreComparisons.h"

#include <gtest/gtest.h>

namespace
{

// These turn braced lists into juce::Array values through listOf, so each case can write its
// changes inline.
juce::Array<tempoChange> tempos (std::initializer_list<tempoChange> items) { return listOf (items); }
juce::Array<timeSignatureChange> meters (std::initializer_list<timeSignatureChange> items) { return listOf (items); }

} // namespace

TEST (TempoMap, ConversionsBetweenTicksAndSeconds)
{
    struct Case
    {
        const char* name;
        juce::Array<TempoMapEntry> map;
        int tick;
        double seconds; // secondsAtTick (tick)
        double secondsToTick; // converted back...
        int expectedTick; // ...gives this tick
    };

    // At 120 bpm the first 1920 ticks take 2 s, and after that each 480-tick beat takes 1 s, so
    // tick 2400 lands at 3 s. lateStart counts its first 480 ticks at 120 bpm, which is 0.5 s,
    // then 1 s more to tick 960.
    const auto twoTempos = TempoMap::build (480, tempos ({ { 0, 120.0 }, { 1920, 60.0 } }));
    const auto lateStart = TempoMap::build (480, tempos ({ { 480, 60.0 } }));

    // Two cases come back as a different tick. At 90 bpm, 0.666666 s comes back as 479, so the
    // back conversion does not round to the nearest tick. Before lateStart's first entry, 0.25 s
    // comes back as 0.
    const Case cases[] = {
        { "empty map runs at 120", {}, 960, 1.0, 1.0, 960 },
        { "single 90 bpm", TempoMap::single (90), 480, 0.666666, 0.666666, 479 },
        { "second tempo", twoTempos, 2400, 3.0, 3.0, 2400 },
        { "first tempo", twoTempos, 960, 1.0, 1.0, 960 },
        { "on the change", twoTempos, 1920, 2.0, 2.0, 1920 },
        { "before a late first change", lateStart, 240, 0.25, 0.25, 0 },
        { "after a late first change", lateStart, 960, 1.5, 1.5, 960 },
        { "tick 0", twoTempos, 0, 0.0, 0.0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (TempoMap::secondsAtTick (c.map, c.tick, 480), c.seconds, 1e-9) << c.name;
        EXPECT_EQ (TempoMap::tickAtSeconds (c.map, c.secondsToTick, 480), c.expectedTick) << c.name;
    }
}

// Entry seconds count from tick 0 at 120 bpm, so the change at 480 starts at 0.5 s and the one at
// 960 at 0.5 + 1.0 = 1.5 s; 60000000 / 90 = 666666.67 is stored as 666666.
TEST (TempoMap, MapEntriesCountTimeBeforeTheFirstChangeAt120)
{
    const auto map = TempoMap::build (480, tempos ({ { 480, 60.0 }, { 960, 90.0 } }));

    ASSERT_EQ (map.size(), 2);
    EXPECT_DOUBLE_EQ (map[0].seconds, 0.5);
    EXPECT_EQ (map[0].tick, 480);
    EXPECT_EQ (map[0].microsecondsPerQuarter, 1000000u);
    EXPECT_DOUBLE_EQ (map[1].seconds, 1.5);
    EXPECT_EQ (map[1].microsecondsPerQuarter, 666666u);
    EXPECT_EQ (map[1].tempo, 90.0);

    const auto single = TempoMap::single (90);
    ASSERT_EQ (single.size(), 1);
    EXPECT_EQ (single[0].microsecondsPerQuarter, 666666u);
    EXPECT_EQ (single[0].seconds, 0.0);
    EXPECT_EQ (single[0].tick, 0);
}

TEST (TempoMap, ValueInForceWalksTheListAsGiven)
{
    EXPECT_EQ (TempoMap::tempoAt ({}, 0), 120.0);
    EXPECT_EQ (TempoMap::tempoAt (tempos ({ { 480, 70.0 } }), 479), 120.0);
    EXPECT_EQ (TempoMap::tempoAt (tempos ({ { 480, 70.0 } }), 480), 70.0);
    EXPECT_EQ (TempoMap::tempoAt (tempos ({ { 0, 100.0 }, { 960, 80.0 } }), 959), 100.0);
    EXPECT_EQ (TempoMap::tempoAt (tempos ({ { 0, 100.0 }, { 960, 80.0 } }), 100000), 80.0);

    const auto meterAt = [] (const juce::Array<timeSignatureChange>& list, int tick) {
        const auto m = TempoMap::meterAt (list, tick);
        return juce::String (m.numerator) + "/" + juce::String (m.denominator);
    };

    EXPECT_EQ (meterAt ({}, 5000), "4/4");
    EXPECT_EQ (meterAt (meters ({ { 0, 3, 4 }, { 1440, 6, 8 } }), 1439), "3/4");
    EXPECT_EQ (meterAt (meters ({ { 0, 3, 4 }, { 1440, 6, 8 } }), 1440), "6/8");

    // Unsorted: the walk stops at the first element later than the tick.
    EXPECT_EQ (meterAt (meters ({ { 0, 3, 4 }, { 3840, 5, 4 }, { 1920, 7, 8 } }), 3000), "3/4");
}

// Each row is five numbers. In the cases with nonzero denominators, the first counts whole bars
// before the row's tick, the fourth is that tick and the fifth is the denominator. For example,
// 4/32 at 480 ticks per beat gives 240-tick bars, so tick 960 is bar 4, and tick 2880 in 4/4 is
// 1.5 bars, shown as bar 1.
TEST (TempoMap, BarTable)
{
    struct Case
    {
        const char* name;
        int ticksPerBeat;
        std::vector<timeSignatureChange> meters;
        std::vector<BarTableRow> rows;
    };

    const Case cases[] = {
        { "no meter", 480, {}, { { 0, 4, 4, 0, 4 } } },
        { "3/4 then 6/8", 480, { { 0, 3, 4 }, { 2880, 6, 8 } }, { { 0, 3, 4, 0, 4 }, { 2, 6, 2, 2880, 8 } } },
        { "denominators 32 and 2", 480, { { 0, 4, 32 }, { 960, 3, 2 } }, { { 0, 4, 1, 0, 32 }, { 4, 3, 8, 960, 2 } } },
        { "first change later than 0", 480, { { 960, 4, 4 } }, { { 0, 4, 4, 0, 4 } } },
        { "change in the middle of a bar", 480, { { 0, 4, 4 }, { 2880, 2, 4 }, { 4800, 3, 4 } }, { { 0, 4, 4, 0, 4 }, { 1, 2, 4, 2880, 4 }, { 3, 3, 4, 4800, 4 } } },
        { "96 ticks per beat", 96, { { 0, 4, 4 }, { 768, 3, 4 } }, { { 0, 4, 4, 0, 4 }, { 2, 3, 4, 768, 4 } } },
        { "a zero denominator does not divide", 480, { { 0, 4, 0 }, { 1920, 4, 4 } }, { { 0, 4, 1, 0, 0 }, { 0, 4, 4, 1920, 4 } } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (buildBarTable (c.ticksPerBeat, toArray (c.meters)), toArray (c.rows)) << c.name;
}

// 1e30 s would need far more ticks than an int holds, so the result stops at the int maximum;
// negative seconds stop at tick 0.
TEST (TempoMap, AbsurdInputSaturatesInsteadOfOverflowing)
{
    const auto map = TempoMap::build (480, tempos ({ { 0, 120.0 } }));

    EXPECT_EQ (TempoMap::tickAtSeconds (map, 1e30, 480), std::numeric_limits<int>::max());
    EXPECT_EQ (TempoMap::tickAtSeconds (map, -5.0, 480), 0);
    EXPECT_GT (TempoMap::secondsAtTick (map, std::numeric_limits<int>::max(), 480), 0.0);
}
