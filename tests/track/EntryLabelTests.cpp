/*
 * Tests the track monitor's three entry labels, position, tempo and meter, wired to real tempo and
 * meter editors. Each case types into a label's field and presses Return through enter, then
 * checks the label's text, whether the field stays open, the refusal and tooltip, the editors'
 * marks, the ticks sent to onSeek and, for rejections, the lines logged during the entry. Refused
 * entries must leave both the label and the marks unchanged, and Escape must close the field
 * without applying anything. The last tests check what the labels show at a play-head position,
 * where an entry adds or changes a mark, and how the fields are painted.
 */
#include "score/TempoMap.h"
#include "support/Capture.h"
#include "support/MouseEvents.h"
#include "support/ScoreComparisons.h"
#include "track/TrackMonitor.h"

#include <gtest/gtest.h>

namespace
{
struct EntryTest : public testing::Test
{
    EntryTest()
    {
        score.ticksPerBeat = 480;
        score.numberOfBars = 16;
        // seeks keeps every tick the monitor asks to seek to, so a test can require exactly one
        // seek or none.
        monitor.onSeek = [this] (int tick) { seeks.push_back (tick); };
    }

    // Types into a label's field and presses Return.
    static void enter (InputLabel& label, const juce::String& typed)
    {
        // Opens the field directly rather than by a double-click, puts the text in it and triggers
        // Return.
        label.editor->setVisible (true);
        label.editor->setText (typed, false);
        label.editor->onReturnKey();
    }

    vocalMetadata score;
    TempoEditor tempoEditor;
    TimeSignatureEditor meterEditor;
    // Declared after score and both editors so that they are built before the monitor that refers
    // to them.
    TrackMonitor monitor { score, tempoEditor, meterEditor };
    std::vector<int> seeks;
};
} // namespace

TEST_F (EntryTest, LabelsStartWithTheirDefaults)
{
    // Three labels side by side at height 30: 80 + 40 + 40 gives the monitor's width of 160.
    EXPECT_EQ (monitor.barsController->text, "0:00:00");
    EXPECT_EQ (monitor.tempoController->text, "120");
    EXPECT_EQ (monitor.timeSignatureController->text, "4/4");
    EXPECT_EQ (monitor.getWidth(), 160);
    EXPECT_EQ (monitor.barsController->getBounds(), juce::Rectangle<int> (0, 0, 80, 30));
    EXPECT_EQ (monitor.tempoController->getBounds(), juce::Rectangle<int> (80, 0, 40, 30));
    EXPECT_EQ (monitor.timeSignatureController->getBounds(), juce::Rectangle<int> (120, 0, 40, 30));
    EXPECT_FALSE (monitor.tempoController->editor->isVisible());
}

TEST_F (EntryTest, TempoEntriesInRangeAreTakenAndOthersRefusedSayingTheRange)
{
    tempoEditor.setTempoChanges (480, listOf<tempoChange> ({ { 0, 120.0 } }));

    // Both bounds, 20 and 300, are taken, and " 95 " shows spaces around the number are ignored.
    // The loop ends with 95 in force, which every refused case below expects to stay.
    for (const auto& [typed, bpm] : { std::pair { "20", 20 }, { "21", 21 }, { "300", 300 }, { " 95 ", 95 } })
    {
        enter (*monitor.tempoController, typed);
        EXPECT_EQ (monitor.tempoController->text, juce::String (bpm)) << typed;
        EXPECT_FALSE (monitor.tempoController->editor->isVisible());
        EXPECT_TRUE (monitor.tempoController->refusal.isEmpty());
        EXPECT_EQ (tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, (double) bpm } })) << typed;
    }

    // Nothing is clamped: the field stays open on what was typed and says what it takes.
    const auto usualTip = monitor.tempoController->getTooltip();

    // Refused: just outside the bounds, far outside, too large for an int, letters, exponent
    // notation, a negative, a trailing unit and nothing at all. Each keeps "95" and the mark at
    // 95, and leaves the field open on exactly what was typed.
    for (const auto* typed : { "0", "19", "301", "5000", "99999999999999", "abc", "1e2", "-5", "95bpm", "" })
    {
        enter (*monitor.tempoController, typed);
        EXPECT_EQ (monitor.tempoController->text, "95") << typed;
        EXPECT_TRUE (monitor.tempoController->editor->isVisible()) << typed;
        EXPECT_EQ (monitor.tempoController->editor->getText(), typed);
        EXPECT_EQ (monitor.tempoController->refusal, TempoController::rangeText());
        EXPECT_EQ (monitor.tempoController->getTooltip(), TempoController::rangeText());
        EXPECT_EQ (tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 95.0 } })) << typed;
    }

    EXPECT_TRUE (TempoController::rangeText().contains ("20") && TempoController::rangeText().contains ("300"));

    // Escape gives up the entry and the usual tip comes back.
    monitor.tempoController->editor->onEscapeKey();
    EXPECT_FALSE (monitor.tempoController->editor->isVisible());
    EXPECT_TRUE (monitor.tempoController->refusal.isEmpty());
    EXPECT_EQ (monitor.tempoController->getTooltip(), usualTip);
}

TEST_F (EntryTest, MeterEntriesAreCheckedAndRejectionsChangeNothing)
{
    struct Case
    {
        const char* typed;
        bool accepted;
        const char* line;
    };

    // Denominators 8 and 16 are accepted while 1, 3 and 64 are not; "4/" and "4" report a
    // denominator of 0, and an overflowing numerator is reported as 2147483647, the largest int,
    // then refused like 256.
    const Case cases[] = {
        { "7/8", true, "" },
        { "12/8", true, "" },
        { " 3/ 16", true, "" },
        { "3/1", false, "invalid denominator: 1" },
        { "3/3", false, "invalid denominator: 3" },
        { "3/64", false, "invalid denominator: 64" },
        { "4/", false, "invalid denominator: 0" },
        { "4", false, "invalid denominator: 0" },
        { "0/4", false, "invalid numerator: 0" },
        { "256/4", false, "invalid numerator: 256" },
        { "99999999999999/4", false, "invalid numerator: 2147483647" },
    };

    for (const auto& c : cases)
    {
        // Both the meter and the label go back to 5/4 before each case, so a rejection is seen as
        // nothing changing rather than as the previous case's result.
        meterEditor.setTimeSignatureChanges (listOf<timeSignatureChange> ({ { 0, 5, 4 } }));
        monitor.timeSignatureController->text = "5/4";

        // lines holds what was logged while the entry was made, used below to find the reason for
        // a rejection.
        const auto lines = loggedBy ([&] { enter (*monitor.timeSignatureController, c.typed); });

        EXPECT_EQ (monitor.timeSignatureController->editor->isVisible(), ! c.accepted) << c.typed;
        EXPECT_EQ (monitor.timeSignatureController->refusal, c.accepted ? juce::String() : TimeSignatureController::rangeText()) << c.typed;
        // Closes a field left open by a rejection so the next case starts with it closed.
        monitor.timeSignatureController->editor->onEscapeKey();

        if (c.accepted)
        {
            // The expected text comes from parse, so " 3/ 16" must show as "3/16".
            const auto [n, d] = TimeSignatureController::parse (c.typed);
            EXPECT_EQ (monitor.timeSignatureController->text, juce::String (n) + "/" + juce::String (d)) << c.typed;
            EXPECT_EQ (meterEditor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, n, d } })) << c.typed;
        }
        else
        {
            EXPECT_EQ (monitor.timeSignatureController->text, "5/4") << c.typed;
            EXPECT_EQ (meterEditor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, 5, 4 } })) << c.typed;
            EXPECT_TRUE (lines.contains (c.line)) << c.typed << " gave " << lines.joinIntoString ("|");
        }
    }
}

TEST_F (EntryTest, PositionsBecomeTicksThroughTheBarTable)
{
    struct Case
    {
        const char* name;
        std::vector<timeSignatureChange> meters;
        const char* typed;
        int tick; // -1: rejected
        const char* line;
    };

    // At 480 ticks per beat in 4/4, "2:3:2" is one bar (1920) plus two beats (960) plus one
    // sixteenth (120): 3000. In 6/8 from 2880 a beat is an eighth of 240 ticks, so "3:6:2" is 2880
    // + 5 × 240 + 120 = 4200. Bar 16 is refused with 16 bars, and beat or sixteenth numbers past
    // the bar's range are refused.
    const Case cases[] = {
        { "4/4", { { 0, 4, 4 } }, "1:1:1", 0, "" },
        { "4/4", { { 0, 4, 4 } }, "2:3:2", 3000, "" },
        { "4/4", { { 0, 4, 4 } }, "16:1:1", -1, "bars over numberOfBars: 16/16" },
        { "4/4", { { 0, 4, 4 } }, "1:5:1", -1, "beat over beat_max: 5/4" },
        { "4/4", { { 0, 4, 4 } }, "1:1:5", -1, "beat over beat_max: 5/4" },
        { "4/4", { { 0, 4, 4 } }, "99999999999999:1:1", -1, "bars over numberOfBars: 2147483647/16" },
        { "3/4 then 6/8", { { 0, 3, 4 }, { 2880, 6, 8 } }, "2:1:1", 1440, "" },
        { "3/4 then 6/8", { { 0, 3, 4 }, { 2880, 6, 8 } }, "3:1:1", 2880, "" },
        { "3/4 then 6/8", { { 0, 3, 4 }, { 2880, 6, 8 } }, "3:6:2", 4200, "" },
        { "3/4 then 6/8", { { 0, 3, 4 }, { 2880, 6, 8 } }, "3:7:1", -1, "beat over beat_max: 7/6" },
        { "4/4 then 3/4", { { 0, 4, 4 }, { 3840, 3, 4 } }, "2:1:1", 1920, "" },
        { "4/4 then 3/4", { { 0, 4, 4 }, { 3840, 3, 4 } }, "3:1:1", 3840, "" },
        { "4/4 then 3/4", { { 0, 4, 4 }, { 3840, 3, 4 } }, "3:4:1", -1, "beat over beat_max: 4/3" },
    };

    for (const auto& c : cases)
    {
        // The bar table is rebuilt for each case from its meters, and the text is set to a value
        // no entry produces, so an unchanged label can be told apart.
        monitor.barsController->barTable = buildBarTable (480, toArray (c.meters));
        monitor.barsController->text = "9:09:09";
        seeks.clear();

        const auto lines = loggedBy ([&] { enter (*monitor.barsController, c.typed); });

        if (c.tick >= 0)
        {
            ASSERT_EQ (seeks.size(), 1u) << c.name << " " << c.typed;
            EXPECT_EQ (seeks[0], c.tick) << c.name << " " << c.typed;
            const auto p = BarsController::parse (c.typed);
            // An accepted position is shown with two-digit beat and sixteenth, e.g. "2:3:2" as
            // "2:03:02".
            EXPECT_EQ (monitor.barsController->text, juce::String (p.bar) + ":" + juce::String::formatted ("%02d:%02d", p.beat, p.sixteenth));
        }
        else
        {
            EXPECT_TRUE (seeks.empty()) << c.name << " " << c.typed;
            EXPECT_EQ (monitor.barsController->text, "9:09:09");
            EXPECT_TRUE (lines.contains (c.line)) << c.typed << " gave " << lines.joinIntoString ("|");
        }
    }
}

TEST_F (EntryTest, APositionBeforeAnyScoreHandOverUsesTheMeterList)
{
    meterEditor.setTimeSignatureChanges (listOf<timeSignatureChange> ({ { 0, 3, 4 } }));
    // With no bar table yet, the position is worked out from the meter editor's list: in 3/4 a bar
    // is 1440 ticks, so bar 3 starts at 2880.
    ASSERT_TRUE (monitor.barsController->barTable.isEmpty());

    enter (*monitor.barsController, "3:1:1");

    ASSERT_EQ (seeks.size(), 1u);
    EXPECT_EQ (seeks[0], 2880);
}

TEST_F (EntryTest, TheFieldShowsNumbersWithoutLeadingZerosAndEscapeAbandons)
{
    // The label shows two-digit fields, while the opened field drops the leading zeros; " 06/08"
    // opens as "6/8" in the same way.
    monitor.barsController->setPosition (3, 2, 1);
    EXPECT_EQ (monitor.barsController->text, "3:02:01");

    monitor.barsController->mouseDoubleClick (mouseEventOn (*monitor.barsController, { 5.0f, 5.0f }));
    EXPECT_TRUE (monitor.barsController->editor->isVisible());
    EXPECT_EQ (monitor.barsController->editor->getText(), "3:2:1");

    monitor.timeSignatureController->text = " 06/08";
    monitor.timeSignatureController->mouseDoubleClick (mouseEventOn (*monitor.timeSignatureController, { 5.0f, 5.0f }));
    EXPECT_EQ (monitor.timeSignatureController->editor->getText(), "6/8");

    monitor.barsController->editor->setText ("5:1:1", false);
    // Escape drops the typed "5:1:1": the label keeps its text and nothing is sought.
    monitor.barsController->editor->onEscapeKey();
    EXPECT_FALSE (monitor.barsController->editor->isVisible());
    EXPECT_EQ (monitor.barsController->text, "3:02:01");
    EXPECT_TRUE (seeks.empty());
}

TEST_F (EntryTest, TheMonitorShowsWhatIsInForceAtThePlayHead)
{
    // Tempo 96.7 from tick 1920 must be shown as "96", not rounded up; the only meter mark is at
    // 960, and before it 4/4 is shown.
    tempoEditor.setTempoChanges (480, listOf<tempoChange> ({ { 0, 120.0 }, { 1920, 96.7 } }));
    meterEditor.setTimeSignatureChanges (listOf<timeSignatureChange> ({ { 960, 3, 4 } }));

    BarsData position;
    position.bar = 2;
    position.beat = 3;
    position.sixteenth = 4;
    // 1919 is the last tick before the tempo mark at 1920, so 120 is still in force, while the
    // meter at 960 already applies.
    monitor.showPosition (1919, position);
    EXPECT_EQ (monitor.tempoController->text, "120");
    EXPECT_EQ (monitor.barsController->text, "2:03:04");
    EXPECT_EQ (monitor.timeSignatureController->text, "3/4");

    monitor.showPosition (1920, position);
    EXPECT_EQ (monitor.tempoController->text, "96");
    EXPECT_EQ (monitor.tempoController->tick, 1920);

    monitor.showPosition (0, position);
    EXPECT_EQ (monitor.timeSignatureController->text, "4/4");

    // Inside a bar, an entry changes the mark in force; on a bar line without a mark of its
    // own, it starts one there. The marks before stay.
    position.isBarStart = false;
    // 5000 lies inside a bar after the mark at 1920, so "100" changes that mark; 5760 is a bar
    // line with no mark, so "84" adds one there, and the meter entry at 2880 adds a mark in the
    // same way.
    monitor.showPosition (5000, position);
    enter (*monitor.tempoController, "100");
    EXPECT_EQ (tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 120.0 }, { 1920, 100.0 } }));

    position.isBarStart = true;
    monitor.showPosition (5760, position);
    enter (*monitor.tempoController, "84");
    EXPECT_EQ (tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 120.0 }, { 1920, 100.0 }, { 5760, 84.0 } }));

    monitor.showPosition (2880, position);
    enter (*monitor.timeSignatureController, "6/8");
    EXPECT_EQ (meterEditor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 960, 3, 4 }, { 2880, 6, 8 } }));

    // An update while the field is open leaves what the user typed.
    monitor.tempoController->editor->setVisible (true);
    monitor.tempoController->editor->setText ("88", false);
    monitor.showPosition (0, position);
    EXPECT_EQ (monitor.tempoController->editor->getText(), "88");
}

TEST_F (EntryTest, TheFieldsAreFramedAsFieldsAndSayHowToTypeInThem)
{
    monitor.setSize (160, 30);
    // paintOf gives the monitor's painted image, read pixel by pixel below.
    const auto image = paintOf (monitor);

    for (auto* field : { static_cast<InputLabel*> (monitor.barsController.get()), static_cast<InputLabel*> (monitor.tempoController.get()), static_cast<InputLabel*> (monitor.timeSignatureController.get()) })
    {
        // The frame's left edge, at mid height, and the field darker than the frame inside it.
        const auto bounds = field->getBounds();
        // One pixel in from the left edge is the frame, which must be brighter than the field
        // colour by more than 0.1; three pixels in must be the field colour exactly.
        const auto edge = image.getPixelAt (bounds.getX() + 1, bounds.getCentreY());
        EXPECT_GT (edge.getBrightness(), juce::Colour (InputLabel::fieldColour).getBrightness() + 0.1f) << field->getTooltip();
        EXPECT_EQ (image.getPixelAt (bounds.getX() + 3, bounds.getCentreY()), juce::Colour (InputLabel::fieldColour)) << field->getTooltip();
        // Every field's tooltip must contain the same fixed hint text on how to enter a value.
        EXPECT_TRUE (field->getTooltip().contains (juce::String (juce::CharPointer_UTF8 ("按兩下輸入")))) << field->getTooltip();
    }
}
