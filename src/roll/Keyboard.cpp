/*
 * Draws a vertical piano keyboard over the full MIDI range, shading keys outside the singable
 * range and labelling each C. It also maps y to pitch through rowOfPitch, whose rows lay out the
 * roll. A press finds its pitch with YtoPitch, then moves to a white neighbour when it lands past
 * the black keys' length.
 */
#include "Keyboard.h"

#include "score/Diagnostics.h"

Keyboard::Keyboard()
    : juce::KeyboardComponentBase (verticalKeyboardFacingRight)
{
    setAvailableRange (0, 127);
    setBlackNoteWidthProportion (blackKeyWidthProportion);
    setBlackNoteLengthProportion (blackKeyLengthProportion);
    setKeyWidth (keyWidth);
}

Keyboard::~Keyboard() = default;

bool Keyboard::isBlackKey (int pitch)
{
    // Wrapped twice so negative pitches fall in 0..11 too: −1 gives 11.
    switch (((pitch % 12) + 12) % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

juce::String Keyboard::labelOf (int pitch) { return "C" + juce::String (pitch / 12 - 1); }

void Keyboard::drawKeyboardBackground (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colours::lightgrey);
    g.fillRect (area);
}

void Keyboard::setSingable (juce::Range<int> pitches)
{
    if (pitches == singable)
        return;

    singable = pitches;
    repaint();
}

void Keyboard::drawWhiteKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (singable.contains (midiNoteNumber) ? juce::Colours::white : juce::Colour (unsingableWhiteColour));
    g.fillRect (area);
    g.setColour (juce::Colours::darkgrey);
    g.drawRect (area, 0.5f);

    if (midiNoteNumber % 12 == 0)
    {
        // Only the part of the key that the black keys leave free.
        auto labelArea = area;
        labelArea.setLeft (juce::jmin (area.getRight(), area.getX() + (float) getWidth() * blackKeyLengthProportion));
        // With the 25-pixel key width this gives a font 10 high.
        g.setFont (getKeyWidth() - 15.0f);
        g.drawText (labelOf (midiNoteNumber), labelArea, juce::Justification::centred, true);
    }
}

void Keyboard::drawBlackKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (singable.contains (midiNoteNumber) ? juce::Colours::black : juce::Colour (unsingableBlackColour));
    g.fillRect (area);
    g.setColour (juce::Colours::darkgrey);
    g.drawRect (area, 0.5f);
}

juce::Range<float> rowOfPitch (const juce::KeyboardComponentBase& keyboard, int pitch)
{
    const auto top = [&] (int p) { return keyboard.getRectangleForKey (p).getY(); };
    const auto bottom = [&] (int p) { return keyboard.getRectangleForKey (p).getBottom(); };

    // At the ends a key has one neighbour, so pitch 127 runs from its own top to 126's top, and
    // pitch 0 from 1's bottom to its own bottom.
    if (pitch >= 127)
        return juce::Range<float>::between (top (127), top (126));

    if (pitch <= 0)
        return juce::Range<float>::between (bottom (1), bottom (0));

    if (Keyboard::isBlackKey (pitch))
        return { top (pitch), bottom (pitch) };

    // A white key's row is the gap between its neighbours' keys, so the strip a black key covers
    // goes to the black key alone.
    return juce::Range<float>::between (bottom (pitch + 1), top (pitch - 1));
}

int YtoPitch (const juce::KeyboardComponentBase& keyboard, float y)
{
    auto pitch = keyboard.getLowestVisibleKey();

    // A y at or below the lowest visible row's start belongs to that key.
    if (pitch > 127 || y >= rowOfPitch (keyboard, pitch).getStart())
        return juce::jlimit (0, 127, pitch);

    for (;;)
    {
        const auto row = rowOfPitch (keyboard, pitch);
        Diagnostics::write ("[YtoPitch] pitch:" + juce::String (pitch) + ", position.y:" + juce::String (row.getStart())
                            + ", position.height:" + juce::String (row.getLength()) + ", y:" + juce::String (y));

        if (row.contains (y))
            return pitch;

        // Higher pitches lie at smaller y, so a y above the row walks up; past 127 the answer is
        // clamped to 127.
        if (y < row.getStart() && pitch < 127)
            ++pitch;
        else
            return juce::jlimit (0, 127, pitch + 1);
    }
}

void Keyboard::mouseDown (const juce::MouseEvent& e)
{
    // Found from the rows rather than the framework's lookup, which asks the window's peer
    // whether the pointer is over the keyboard at all.
    auto pitch = YtoPitch (*this, e.position.y);

    // Past the black keys' length, their row belongs to the white keys on either side.
    if (isBlackKey (pitch) && e.position.x > (float) getWidth() * blackKeyLengthProportion)
    {
        const auto row = rowOfPitch (*this, pitch);
        // The upper half of the black key's row goes to the pitch above, the lower half to the one
        // below.
        pitch += e.position.y < row.getStart() + row.getLength() / 2 ? 1 : -1;
    }

    if (onKeyClicked && pitch >= 0 && pitch <= 127)
        onKeyClicked (pitch);
}
