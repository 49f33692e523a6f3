/*
 * Two text buttons are laid over the same area with only one shown. Clicking generate switches to
 * the cancel face before calling `onGenerate`. Clicking cancel calls `onCancel` and then switches
 * back.
 */
#include "GenerateButton.h"

GenerateButton::GenerateButton()
    : buttonLookAndFeel (std::make_shared<NoBorderLookAndFeel>())
    , generateButton (std::make_unique<juce::TextButton> (juce::String (juce::CharPointer_UTF8 ("歌聲生成"))))
    , cancelButton (std::make_unique<juce::TextButton> (juce::String (juce::CharPointer_UTF8 ("取消"))))
{
    // `addChildComponent` adds both buttons hidden, and the generate face is shown just below.
    for (auto* button : { generateButton.get(), cancelButton.get() })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::black);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
        button->setLookAndFeel (buttonLookAndFeel.get());
        addChildComponent (*button);
    }

    generateButton->setVisible (true);
    // The button starts disabled; nothing in this class enables it.
    generateButton->setEnabled (false);

    // The face turns first, so a generation refused at once can turn it back.
    generateButton->onClick = [this] {
        showCancelFace();

        if (onGenerate)
            onGenerate();
    };

    cancelButton->onClick = [this] {
        if (onCancel)
            onCancel();

        // The face goes back even when `onCancel` is unset.
        showGenerateFace();
    };
}

// The look-and-feel is detached before the buttons are destroyed, so neither is left pointing at
// it.
GenerateButton::~GenerateButton()
{
    cancelButton->setLookAndFeel (nullptr);
    generateButton->setLookAndFeel (nullptr);
    cancelButton.reset();
    generateButton.reset();
}

void GenerateButton::showGenerateFace()
{
    generateButton->setVisible (true);
    cancelButton->setVisible (false);
}

void GenerateButton::showCancelFace()
{
    generateButton->setVisible (false);
    cancelButton->setVisible (true);
}

void GenerateButton::resized()
{
    generateButton->setBounds (getLocalBounds());
    cancelButton->setBounds (getLocalBounds());
}
