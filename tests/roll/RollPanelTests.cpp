/*
 * Paints the roll background and the time ruler into images and checks pixel colours. The tests
 * cover grid, beat and bar lines, row shading by key colour, the hint shown before a score is
 * loaded, the rendered-audio bar, ruler clicks, and malformed meters that must still paint. The
 * fixture shares one score, keyboard and view between both panels, showing 8000 ticks across 1600
 * pixels. One tick is therefore 0.2 pixels, and a 4/4 bar of 1920 ticks is 384 pixels. Tests
 * change the score, view or state, then repaint and read pixels.
 */
#include "roll/Keyboard.h"
#include "roll/RollPanel.h"
#include "roll/TimeLinePanel.h"
#include "support/Capture.h"
#include "support/MouseEvents.h"
#include "support/ScoreComparisons.h"

#include <gtest/gtest.h>

namespace
{
constexpr int width = 1600;
constexpr int height = 450;
constexpr int scrollBarHeight = 10;

struct RollPanelTest : public testing::Test
{
    RollPanelTest()
    {
        // Sets up a 16-bar 4/4 score at 480 ticks per beat and a visible range of width / 0.2 =
        // 8000 ticks. Division 8 gives grid lines every 240 ticks, and the loaded state makes the
        // roll draw instead of its hint.
        score.ticksPerBeat = 480;
        score.numberOfBars = 16;
        score.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 4, 4 } });
        keyboard.setSize (70, height);
        view.visibleStart = 0;
        view.visibleEnd = view.visibleStart + width / 0.2;
        view.scrollBarHeight = scrollBarHeight;
        roll.setSize (width, height);
        ruler.setSize (width, 15);
        state.set (StateController::loaded);
        view.setDivision (8);
    }

    // The colour of the line column at a tick, in the middle of the roll's height.
    juce::Colour lineAt (const juce::Image& image, int tick) const { return image.getPixelAt (juce::roundToInt (roll.xAtTick (tick)), height / 2); }

    vocalMetadata score;
    Keyboard keyboard;
    StateController state;
    RollView view { score, keyboard };
    RollPanel roll { view, state };
    TimeLinePanel ruler { view, state };
};

// Returns true at the first pixel in the area that passes the test, so an empty area gives false.
bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;
    return false;
}
} // namespace

TEST_F (RollPanelTest, GridBeatAndBarLines)
{
    const auto image = paintOf (roll);

    // Eighth lines at 240 and 720, beat lines at 480 and 1440, and bar lines at 1920 and 3840 each
    // take their own colour. A beat falling on a bar is drawn in the bar colour.
    EXPECT_EQ (lineAt (image, 240), juce::Colour (RollPanel::gridLineColour));
    EXPECT_EQ (lineAt (image, 720), juce::Colour (RollPanel::gridLineColour));
    EXPECT_EQ (lineAt (image, 480), juce::Colour (RollPanel::beatLineColour));
    EXPECT_EQ (lineAt (image, 1440), juce::Colour (RollPanel::beatLineColour));
    EXPECT_EQ (lineAt (image, 1920), juce::Colour (RollPanel::barLineColour));
    EXPECT_EQ (lineAt (image, 3840), juce::Colour (RollPanel::barLineColour));

    // Between lines only the translucent row shades show.
    EXPECT_LT (lineAt (image, 120).getAlpha(), 0x40);

    // Lines stop above the scroll bar.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (roll.xAtTick (1920)), height - scrollBarHeight - 1), juce::Colour (RollPanel::barLineColour));
    // Two pixels into the scroll bar strip, the image is fully transparent.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (roll.xAtTick (1920)), height - scrollBarHeight + 2).getAlpha(), 0);
}

TEST_F (RollPanelTest, GridOffLeavesBeatAndBarLines)
{
    // Division 0 drops the 240-tick lines but keeps the beat and bar lines.
    view.setDivision (0);
    const auto image = paintOf (roll);

    EXPECT_LT (lineAt (image, 240).getAlpha(), 0x40);
    EXPECT_EQ (lineAt (image, 480), juce::Colour (RollPanel::beatLineColour));
    EXPECT_EQ (lineAt (image, 1920), juce::Colour (RollPanel::barLineColour));
}

TEST_F (RollPanelTest, BarLinesAndNumbersAcrossAMeterChange)
{
    // From tick 3840 a bar is 3 beats, 1440 ticks, so bar lines fall at 3840, 5280 and 6720 after
    // the 4/4 ones at 0 and 1920.
    score.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 4, 4 }, { 3840, 3, 4 } });
    view.setDivision (0);
    const auto image = paintOf (roll);
    const auto numbers = paintOf (ruler);

    for (const auto tick : { 0, 1920, 3840, 5280, 6720 })
    {
        EXPECT_EQ (lineAt (image, tick), juce::Colour (RollPanel::barLineColour)) << tick;

        // A number just right of each bar line.
        const auto x = juce::roundToInt (ruler.xAtTick (tick));
        // The ruler's bar number is looked for in a 10 by 12 box starting 2 pixels right of the
        // line.
        EXPECT_TRUE (anyPixel (numbers, { x + 2, 3, 10, 12 }, [] (juce::Colour c) { return c.getBrightness() > 0.5f; })) << tick;
    }

    // These ticks are beats inside 3/4 bars, so they get beat lines and no number.
    for (const auto tick : { 4320, 4800, 5760 })
    {
        EXPECT_EQ (lineAt (image, tick), juce::Colour (RollPanel::beatLineColour)) << tick;
        const auto x = juce::roundToInt (ruler.xAtTick (tick));
        EXPECT_FALSE (anyPixel (numbers, { x + 2, 3, 10, 12 }, [] (juce::Colour c) { return c.getBrightness() > 0.5f; })) << tick;
    }
}

TEST_F (RollPanelTest, RowsAreShadedByKeyColourAndClippedAtTheTop)
{
    const auto image = paintOf (roll);

    // Pick rows by their centres, away from the lines.
    const auto shadeAt = [&] (int pitch) { return image.getPixelAt (100, juce::roundToInt (rowOfPitch (keyboard, pitch).getStart() + rowOfPitch (keyboard, pitch).getLength() / 2)); };
    // Row 60 is light and row 61 dark, following the key colour, and the shade has some alpha.
    EXPECT_EQ (shadeAt (60).getBrightness() > 0.5f, true);
    EXPECT_EQ (shadeAt (61).getBrightness() < 0.5f, true);
    EXPECT_GT (shadeAt (60).getAlpha(), 0);

    // Separator lines at the tops of rows.
    EXPECT_EQ (image.getPixelAt (100, juce::roundToInt (rowOfPitch (keyboard, 60).getStart())), juce::Colour (RollPanel::rowLineColour));

    // The row cut by the top edge is filled from y 0 with its separator there.
    int cut = -1;
    // Finds a row that starts above the top edge and reaches more than one pixel into view; the
    // test requires such a row to exist.
    for (int pitch = 0; pitch <= 127; ++pitch)
        if (rowOfPitch (keyboard, pitch).getStart() < 0.0f && rowOfPitch (keyboard, pitch).getEnd() > 1.0f)
            cut = pitch;
    ASSERT_GE (cut, 0);
    // The cut row's separator is drawn at y 0 rather than off-screen.
    EXPECT_EQ (image.getPixelAt (100, 0), juce::Colour (RollPanel::rowLineColour));
}

TEST_F (RollPanelTest, HintTextInsteadOfTheRollUntilAScoreIsLoaded)
{
    // In both states without a loaded score, the roll shows only the hint, and the ruler stays
    // plain black even with an audio end set.
    for (const auto rollState : { StateController::empty, StateController::converting })
    {
        state.set (rollState);
        ruler.audioEndTick = 960;
        const auto image = paintOf (roll);
        const auto top = paintOf (ruler);

        EXPECT_TRUE (anyPixel (image, { width / 2 - 60, height / 2 - 8, 120, 16 }, [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.8f; }));
        EXPECT_FALSE (anyPixel (image, { 0, 0, width, height / 2 - 20 }, [] (juce::Colour c) { return c.getAlpha() > 0; })) << "rows or lines drawn";
        EXPECT_FALSE (anyPixel (top, top.getBounds(), [] (juce::Colour c) { return c != juce::Colours::black; })) << "the ruler is not plain black";

        // Under the hint, the other way to start: drawing (not while a file loads).
        EXPECT_EQ (anyPixel (image, { width / 2 - 100, height / 2 + 10, 200, 30 }, [] (juce::Colour c) { return c.getAlpha() > 100; }), rollState == StateController::empty);
    }
}

TEST_F (RollPanelTest, RenderedAudioBarReachesTheAudioEnd)
{
    // An audioEndTick of 0 draws no bar at all.
    ruler.audioEndTick = 0;
    EXPECT_FALSE (anyPixel (paintOf (ruler), { 0, 0, width, 15 }, [] (juce::Colour c) { return c == juce::Colour (TimeLinePanel::audioColour); }));

    ruler.audioEndTick = 1000;
    const auto image = paintOf (ruler);
    const auto end = juce::roundToInt (ruler.xAtTick (1000)); // 200
    EXPECT_EQ (image.getPixelAt (end - 2, 14), juce::Colour (TimeLinePanel::audioColour));
    // The bar stops at the end tick: two pixels left of it is the audio colour, and two pixels
    // right is plain black.
    EXPECT_EQ (image.getPixelAt (end + 2, 14), juce::Colours::black);

    // Scrolled so the end lies left of the view: no bar.
    view.visibleStart = 2000;
    // With the view starting at tick 2000, tick 1000 lies left of the view, so nothing is drawn.
    view.visibleEnd = view.visibleStart + width / 0.2;
    EXPECT_FALSE (anyPixel (paintOf (ruler), { 0, 0, width, 15 }, [] (juce::Colour c) { return c == juce::Colour (TimeLinePanel::audioColour); }));
}

TEST_F (RollPanelTest, ClickOnTheRulerReportsItsX)
{
    double clicked = -1.0;
    ruler.onClick = [&] (double x) { clicked = x; };

    // Only mouseUp is sent, and the callback gets the raw x in pixels.
    ruler.mouseUp (mouseEventOn (ruler, { 321.0f, 7.0f }));

    EXPECT_DOUBLE_EQ (clicked, 321.0);
}

TEST_F (RollPanelTest, MalformedMetersNeitherHangNorDivideByZero)
{
    struct Case
    {
        const char* name;
        int ticksPerBeat;
        std::vector<timeSignatureChange> meters;
        bool barLineAt1920;
    };

    // Each case breaks the meter or the tick rate. Only the case with a valid meter before 3840
    // keeps a bar line at 1920.
    const Case cases[] = {
        { "meter from tick 960", 480, { { 960, 4, 4 } }, false },
        { "numerator 0", 480, { { 0, 0, 4 } }, false },
        { "negative numerator", 480, { { 0, -4, 4 } }, false },
        { "denominator 0", 480, { { 0, 4, 0 } }, false },
        { "negative denominator", 480, { { 0, 4, -4 } }, false },
        { "no ticks per beat", 0, { { 0, 4, 4 } }, false },
        { "valid, then a broken meter", 480, { { 0, 4, 4 }, { 3840, 0, 4 } }, true },
        { "no meter", 480, {}, false },
    };

    for (const auto& c : cases)
    {
        score.ticksPerBeat = c.ticksPerBeat;
        score.timeSignatureChanges = toArray (c.meters);
        const auto image = paintOf (roll);
        // The ruler is painted only to show that it finishes with these inputs; its image is not
        // checked.
        paintOf (ruler);

        EXPECT_EQ (lineAt (image, 1920) == juce::Colour (RollPanel::barLineColour), c.barLineAt1920) << c.name;
    }
}

TEST_F (RollPanelTest, WritesSnapshotsForPeopleToLookAt)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    folder.createDirectory();

    score.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 4, 4 }, { 3840, 3, 4 } });
    ruler.audioEndTick = 4000;

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        // Fills a dark backdrop first, then paints the roll, and finally the ruler clipped to its
        // own 15-pixel strip at the top.
        g.fillAll (juce::Colour (0xff2b2825));
        roll.paintEntireComponent (g, true);
        g.reduceClipRegion (ruler.getLocalBounds());
        ruler.paintEntireComponent (g, true);
    }

    const auto file = folder.getChildFile ("roll-background.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // A file of more than 1000 bytes shows the PNG was written with content.
    EXPECT_GT (file.getSize(), 1000);
}
