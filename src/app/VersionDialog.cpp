/*
 * Draws a dimmed backdrop across the component with a bordered box in its middle, holding a title
 * line, the current message and, when set, a detail. VersionApi's callbacks set message and detail
 * and repaint, while acceptance hides and disables the component. Nothing here makes it visible
 * again.
 */
#include "VersionDialog.h"

VersionDialog::VersionDialog (Settings& settingsRecord, const juce::String& programVersion)
    : VersionApi (settingsRecord, programVersion)
{
}

VersionDialog::~VersionDialog() = default;

juce::Rectangle<int> VersionDialog::box() const
{
    // The box is centred: in a 1000 by 700 view its corner is at (300, 250).
    return { (getWidth() - boxWidth) / 2, (getHeight() - boxHeight) / 2, boxWidth, boxHeight };
}

void VersionDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));

    const auto area = box();
    g.setColour (juce::Colours::black);
    g.fillRect (area);
    g.setColour (juce::Colours::white);
    g.drawRect (area.toFloat(), 1.0f);

    g.drawText (juce::String (juce::CharPointer_UTF8 ("檢查版本中")), juce::Rectangle<int> (area.getX(), area.getY() + 80, boxWidth, 30), juce::Justification::centredTop, true);
    g.setColour (juce::Colours::red);
    g.drawText (message, juce::Rectangle<int> (area.getX(), area.getY() + 120, boxWidth, 30), juce::Justification::centredTop, true);

    // The detail gets up to three lines in a 44-pixel band below the message.
    if (detail.isNotEmpty())
    {
        g.setColour (juce::Colours::lightgrey);
        g.setFont (12.0f);
        g.drawFittedText (detail, juce::Rectangle<int> (area.getX() + 16, area.getY() + 150, boxWidth - 32, 44), juce::Justification::centredTop, 3);
    }
}

void VersionDialog::onVersionAccepted()
{
    setVisible (false);
    setEnabled (false);
}

void VersionDialog::showServiceProblem (const juce::String& reason)
{
    message = juce::String (juce::CharPointer_UTF8 ("無法啟動本機的歌聲服務"));
    // The reason is shown as given.
    detail = reason;
    repaint();
}

void VersionDialog::onServiceUnreachable()
{
    // Not a verdict on the version: the user needs the service running, not an update.
    message = juce::String (juce::CharPointer_UTF8 ("無法連線到歌聲服務"));
    detail = juce::String (juce::CharPointer_UTF8 ("請確認歌聲服務已啟動、網路可以連線，然後重新開啟程式"));
    repaint();
}

// The reason is ignored and the detail is left as it was before.
void VersionDialog::onVersionRejected (const juce::String&)
{
    // The reason goes only to the log: the user always sees how to get going again.
    message = juce::String (juce::CharPointer_UTF8 ("版本過舊，請至官網更新至最新版"));
    repaint();
}
