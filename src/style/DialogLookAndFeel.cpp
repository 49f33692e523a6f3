/*
 * Draws message boxes with a small icon in the left margin and the title and message laid out to
 * the text width. createAlertWindow stores the message as a property of the window, and
 * drawAlertBox reads it back to rebuild the text; a window without that property keeps the
 * framework's own layout.
 */
#include "DialogLookAndFeel.h"

namespace
{
const juce::Identifier messageProperty ("dialogMessage");
}

juce::AlertWindow* DialogLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1, const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType, int numButtons, juce::Component* associatedComponent)
{
    auto* alert = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    alert->getProperties().set (messageProperty, message);
    return alert;
}

// With iconSize 40 this is the square from (20, 18) to (60, 58) in the window's own coordinates.
juce::Rectangle<float> DialogLookAndFeel::iconArea() { return { 20.0f, 18.0f, (float) iconSize, (float) iconSize }; }

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto cornerSize = 4.0f;
    // The fill is inset by one pixel and the 2-pixel outline is drawn on the full bounds, so the
    // outline covers the fill's edge.
    const auto bounds = alert.getLocalBounds().reduced (1);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    auto textSpace = textArea;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The framework leaves this much room for the icon left of the text.
        textSpace.removeFromLeft (80);
        const auto area = iconArea();
        const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path icon;

        // A warning is a triangle with its apex at the top centre and corners rounded by 4; every
        // other icon type is a circle.
        if (warning)
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        else
            icon.addEllipse (area);

        g.setColour (juce::Colour (warning ? warningColour : infoColour));
        g.fillPath (warning ? icon.createPathWithRoundedCorners (4.0f) : icon);

        // A warning shows "!", info shows "i", and any other icon type shows "?".
        const auto mark = warning ? "!" : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i"
                                                                                                     : "?";
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.setFont (juce::Font ((float) iconSize * 0.6f, juce::Font::bold));
        // The warning mark is pushed down by a quarter of the icon, 10 pixels at size 40, into the
        // triangle's wider lower part; the bold font is 0.6 of the icon, 24 pixels.
        g.drawText (mark, area.withTrimmedTop (warning ? (float) iconSize * 0.25f : 0.0f), juce::Justification::centred, false);
    }

    // The same title and message, filled line by line: the framework balances line
    // lengths, which breaks only at spaces and strands a word between two long runs.
    if (! alert.getProperties().contains (messageProperty))
    {
        // A box made elsewhere has no stored message, so it keeps the layout the framework passed
        // in.
        textLayout.draw (g, textSpace.toFloat());
        return;
    }

    const auto message = alert.getProperties()[messageProperty].toString();

    juce::AttributedString text;
    // The title and the message are separated by a blank line; an empty message leaves the title
    // alone.
    text.append (alert.getName(), getAlertWindowTitleFont());

    if (message.isNotEmpty())
        text.append ("\n\n" + message, getAlertWindowMessageFont());

    text.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // Without an icon each line is centred; with one the text is set from the top left of the text
    // space.
    text.setJustification (alert.getAlertType() == juce::MessageBoxIconType::NoIcon ? juce::Justification::centredTop : juce::Justification::topLeft);
    textLayout.createLayout (text, (float) textSpace.getWidth());
    textLayout.draw (g, textSpace.toFloat());
}
