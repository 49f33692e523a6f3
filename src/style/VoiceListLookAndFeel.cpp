/*
 * Draws the voice chooser. Each popup item and the closed box show the voice's avatar in the icon
 * column, found from the item's text or from the box's selected id, and the box text is moved to
 * the right of it. The static helpers map an item id to a voice model and a display text and back,
 * and avatarOf turns an id into one of the two loaded images.
 */
#include "VoiceListLookAndFeel.h"

#include "score/ScoreConstants.h"
#include "StyleResources.h"

// Any id other than femaleId, including 0, gives the default voice model.
juce::String VoiceListLookAndFeel::modelOf (int itemId) { return itemId == femaleId ? kFemaleVoiceModel : kDefaultVoiceModel; }

juce::String VoiceListLookAndFeel::textOf (int itemId) { return itemId == femaleId ? "Female AI 2" : "Male AI 2"; }

// The inverse of textOf; the text of any other item gives 0, which avatarOf turns into no avatar.
int VoiceListLookAndFeel::idOfText (const juce::String& text)
{
    if (text == textOf (femaleId))
        return femaleId;

    if (text == textOf (maleId))
        return maleId;

    return 0;
}

VoiceListLookAndFeel::VoiceListLookAndFeel()
    : selectedImage (StyleResources::image (BinaryData::selected_png, BinaryData::selected_pngSize))
    , femaleImage (StyleResources::image (BinaryData::voice_female_1_png, BinaryData::voice_female_1_pngSize))
    , maleImage (StyleResources::image (BinaryData::voice_male_1_png, BinaryData::voice_male_1_pngSize))
    , blankIcon (std::make_unique<juce::DrawableImage>())
    , arrowIcon (StyleResources::drawable (BinaryData::arrow_svg, BinaryData::arrow_svgSize))
{
    // A 20 by 20 image cleared to transparent, passed as each item's icon.
    juce::Image blank (juce::Image::ARGB, 20, 20, true);
    blankIcon->setImage (blank);
}

const juce::Image* VoiceListLookAndFeel::avatarOf (int itemId) const
{
    if (itemId == maleId)
        return &maleImage;

    if (itemId == femaleId)
        return &femaleImage;

    return nullptr;
}

void VoiceListLookAndFeel::fitIntoIconSquare (juce::Graphics& g, const juce::Image& image) const
{
    const auto w = (float) image.getWidth(), h = (float) image.getHeight();

    // An empty image would divide by zero in the scale below.
    if (w < 1.0f || h < 1.0f)
        return;

    // Scales to fit the icon box, keeping the aspect, and centres the result after the margin:
    // were the box 20 by 20, an 80 by 40 image would be scaled by 0.25 to 20 by 10 and moved down
    // a further 5.
    const auto s = juce::jmin ((float) iconWidth / w, (float) iconHeight / h);
    g.drawImageTransformed (image, juce::AffineTransform::scale (s).translated ((float) iconMargin + ((float) iconWidth - w * s) * 0.5f, (float) iconMargin + ((float) iconHeight - h * s) * 0.5f));
}

void VoiceListLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable*, const juce::Colour* textColour)
{
    // The blank icon keeps the icon column and leaves out the standard tick.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, false, hasSubMenu, text, shortcutKeyText, blankIcon.get(), textColour);

    // The item id is not passed to this method, so the avatar is found from the item's text.
    const auto* avatar = avatarOf (idOfText (text));

    if (avatar == nullptr)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());
    fitIntoIconSquare (g, *avatar);

    // A ticked item gets the selected mark drawn over its avatar in the same square.
    if (isTicked)
        fitIntoIconSquare (g, selectedImage);
}

juce::Rectangle<int> VoiceListLookAndFeel::avatarCircleFor (int boxHeight)
{
    // The diameter is boxHeight minus 10, rounded down to even, and the circle is centred: a
    // height of 30 gives {5, 5, 20, 20}, and 31 gives the same.
    const auto diameter = ((boxHeight - 10) / 2) * 2;
    const auto corner = boxHeight / 2 - (boxHeight - 10) / 2;
    return { corner, corner, diameter, diameter };
}

void VoiceListLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);

    // The framework's drawing is painted over with square corners inside a property panel and with
    // corners of 3 elsewhere.
    const auto corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    // The arrow is a fixed 15-pixel square placed 25 pixels in from the right edge.
    if (arrowIcon != nullptr)
        arrowIcon->drawWithin (g, { (float) width - 25.0f, 7.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred, 1.0f);

    const auto* avatar = avatarOf (box.getSelectedId());

    if (avatar == nullptr)
        return;

    juce::Graphics::ScopedSaveState state (g);
    juce::Path circle;
    circle.addEllipse (avatarCircleFor (height).toFloat());
    // The avatar is drawn into the icon square but clipped to the circle, so it shows as round.
    g.reduceClipRegion (circle);
    fitIntoIconSquare (g, *avatar);
}

void VoiceListLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts past the icon column, that is, past both margins and the icon width.
    label.setBounds (2 * iconMargin + iconWidth, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}
