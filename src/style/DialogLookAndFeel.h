#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of message boxes: the icon drawn whole inside the box's left margin (the
// framework's own is a large watermark spilling over the corner, over the title), and
// the text laid out line by line to the box's width, so Chinese text without spaces is
// not broken into a ragged column.
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr int iconSize = 40;
    static constexpr juce::uint32 warningColour = 0xffe8a33d;
    static constexpr juce::uint32 infoColour = 0xff00b0b9;

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout) override;

    // The box as the framework makes it, keeping its message for drawAlertBox (the
    // window does not give it back).
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1, const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType, int numButtons, juce::Component* associatedComponent) override;

    // Where the icon goes in a box of this size.
    static juce::Rectangle<float> iconArea();
};
