/*
 * Draws a warning alert made by DialogLookAndFeel into an image and counts the pixels of exactly
 * the warning colour. It checks that they all lie in iconArea, that they cover a fair share of the
 * icon square, and that the icon ends above the alert's bottom edge.
 */
#include "style/DialogLookAndFeel.h"
#include "support/Utf8.h"
#include "support/X11Session.h"

#include <gtest/gtest.h>

// A warning box draws its icon whole inside the box, left of the text, and nowhere else.
TEST (DialogLookAndFeel, TheWarningIconFitsInsideTheBox)
{
    // A box is a window of its own: it needs the window manager's names for windows.
    X11Session session;
    // Without a working X session the alert window cannot be made, so the test stops here and
    // prints the reason.
    ASSERT_TRUE (session.problem().isEmpty()) << session.problem();
    DialogLookAndFeel look;
    std::unique_ptr<juce::AlertWindow> alert (look.createAlertWindow ("Failed to create vocal",
                                                                      utf8 ("第 1 小節第 2 拍的音符 G#0 超出這個聲音能唱的範圍（E1–C8）。\n已選取這個音符：請把它移到鍵盤上沒有陰影的音高，再生成。"),
                                                                      "OK",
                                                                      {},
                                                                      {},
                                                                      juce::MessageBoxIconType::WarningIcon,
                                                                      1,
                                                                      nullptr));
    alert->setLookAndFeel (&look);
    ASSERT_GT (alert->getWidth(), 0);

    juce::Image image (juce::Image::ARGB, alert->getWidth(), alert->getHeight(), true);
    {
        juce::Graphics g (image);
        // The inner scope ends the Graphics context before any pixels are read back.
        alert->paintEntireComponent (g, false);
    }

    // One pixel of slack lets pixels on the border of iconArea count as inside.
    const auto icon = DialogLookAndFeel::iconArea().expanded (1.0f);
    int inside = 0, outside = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == juce::Colour (DialogLookAndFeel::warningColour))
                (icon.contains ((float) x, (float) y) ? inside : outside)++;

    // More than a quarter of the icon square must be warning colour. For example, an iconSize of
    // 40 would need over 400 pixels.
    EXPECT_GT (inside, DialogLookAndFeel::iconSize * DialogLookAndFeel::iconSize / 4);
    EXPECT_EQ (outside, 0);
    EXPECT_LT (icon.getBottom(), (float) alert->getHeight());
    // Detaches the look from the alert before both go out of scope.
    alert->setLookAndFeel (nullptr);
}
