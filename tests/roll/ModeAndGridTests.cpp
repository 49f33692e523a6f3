/*
 * Checks the two controls above the roll. The mode switch's two halves set the shared view's mode
 * and show the chosen half in blue. The grid chooser's combo box sets the view's division and
 * tells change listeners. Each test builds a fresh score, keyboard and view, because both
 * controllers act on the view they are given. Clicks and change messages arrive through the
 * message loop, so the tests pump it until the expected state appears or two seconds pass.
 */
#include "roll/GridController.h"
#include "roll/Keyboard.h"
#include "roll/ModeController.h"
#include "support/Capture.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

// Counts change broadcasts so a test can wait for an exact number of them.
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (ModeController, StartsInSelectModeAndSwitchesOnClicks)
{
    vocalMetadata score;
    Keyboard keyboard;
    RollView view { score, keyboard };
    ModeController modes { view };
    // At 100 by 40 the controller splits into two 50-pixel halves, with the editor button on the
    // left and the selector button on the right.
    modes.setSize (100, 40);

    EXPECT_EQ (view.mode, RollView::selectMode);
    EXPECT_EQ (modes.editorButton.getBounds(), juce::Rectangle<int> (0, 0, 50, 40));
    EXPECT_EQ (modes.selectorButton.getBounds(), juce::Rectangle<int> (50, 0, 50, 40));

    // Corners lie outside the icons, which are inset by 12 and 8 pixels.
    auto image = paintOf (modes);
    // Point (52, 3) lies in the selector half and (2, 3) in the editor half, both above the inset
    // icons, so only the blue fill of the chosen half can show there.
    EXPECT_EQ (image.getPixelAt (52, 3), juce::Colours::blue);
    EXPECT_NE (image.getPixelAt (2, 3), juce::Colours::blue);

    modes.editorButton.triggerClick();
    // The click is delivered through the message loop, so the mode changes only after pumping.
    pumpMessagesUntil ([&] { return view.mode == RollView::drawMode; }, 2000);
    EXPECT_EQ (view.mode, RollView::drawMode);
    image = paintOf (modes);
    EXPECT_EQ (image.getPixelAt (2, 3), juce::Colours::blue);
    EXPECT_NE (image.getPixelAt (52, 3), juce::Colours::blue);

    modes.selectorButton.triggerClick();
    pumpMessagesUntil ([&] { return view.mode == RollView::selectMode; }, 2000);
    EXPECT_EQ (view.mode, RollView::selectMode);
}

TEST (ModeController, IconsFillTheButtonsInsetAndShowWhite)
{
    vocalMetadata score;
    Keyboard keyboard;
    RollView view { score, keyboard };
    ModeController modes { view };
    modes.setSize (100, 40);

    // A 26 by 24 icon at (12, 8) leaves 12 pixels on each side of a 50-pixel half, and 8 above and
    // below within 40 pixels.
    EXPECT_EQ (modes.editorButton.getImageBounds(), juce::Rectangle<float> (12.0f, 8.0f, 26.0f, 24.0f));

    // The icon is drawn in white over the blue of the chosen half.
    const auto image = paintOf (modes);
    bool white = false;
    // Scans the selector half's icon box, x from 50 + 12 to 50 + 38 and y from 8 to 32, which is
    // the chosen half in select mode; the scan stops at the first near-white pixel.
    for (int y = 8; y < 32 && ! white; ++y)
        for (int x = 62; x < 88 && ! white; ++x)
            white = image.getPixelAt (x, y).getBrightness() > 0.9f && image.getPixelAt (x, y).getSaturation() < 0.1f;

    EXPECT_TRUE (white);
}

TEST (GridController, FourteenDivisionsWithQuarterChosen)
{
    vocalMetadata score;
    Keyboard keyboard;
    RollView view { score, keyboard };
    GridController grid { view };
    ChangeCounter counter;
    grid.addChangeListener (&counter);

    // Straight divisions use their note value as the id, and triplets use 1.5 times it (1/4T is
    // 6); OFF has a large id of its own.
    const std::pair<const char*, int> expected[] = {
        { "1/1", 1 },
        { "1/2", 2 },
        { "1/4", 4 },
        { "1/8", 8 },
        { "1/16", 16 },
        { "1/32", 32 },
        { "1/64", 64 },
        { "1/2T", 3 },
        { "1/4T", 6 },
        { "1/8T", 12 },
        { "1/16T", 24 },
        { "1/32T", 48 },
        { "1/64T", 96 },
        { "OFF", 100000 },
    };

    ASSERT_EQ (grid.comboBox.getNumItems(), 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ (grid.comboBox.getItemText (i), expected[i].first);
        EXPECT_EQ (grid.comboBox.getItemId (i), expected[i].second);
    }

    // Quarter notes are already chosen right after construction, before any message is pumped.
    EXPECT_EQ (grid.comboBox.getText(), "1/4");
    EXPECT_EQ (grid.division(), 4);

    // The choice made at construction is announced shortly after.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.changes == 1; }, 2000));

    // The roll's view takes the choice.
    grid.comboBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (grid.division(), 6);
    EXPECT_EQ (view.division(), 6);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.changes == 2; }, 2000));

    // Turning the grid off reaches both the controller and the view as division 0, not as the OFF
    // item's id.
    grid.comboBox.setSelectedId (GridController::offId, juce::sendNotificationSync);
    EXPECT_EQ (grid.division(), 0);
    EXPECT_EQ (view.division(), 0);
    grid.removeChangeListener (&counter);
}
