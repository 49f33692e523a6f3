/*
 * Turns a painted read-out into a typed entry. A hidden TextEditor covers the whole label.
 * startEditing shows it and gives it the focus, and finishEditing hides it again. Each subclass
 * wires Return to its own commit, which ends in either refuse or finishEditing, while Escape
 * always finishes without applying anything. refuse keeps the field open and shows its reason in
 * two places: as the tooltip and as a note label placed in the top-level component just under the
 * field. leadingInt is the integer reader the subclasses share for their entries.
 */
#include "InputLabel.h"

#include "score/SaturatingInt.h"

#include <limits>

InputLabel::InputLabel (const juce::String& initialText)
    : editor (std::make_unique<juce::TextEditor> (juce::String(), 0))
    , text (initialText)
{
    // Escape only hides the editor and never touches text, so the read-out keeps the last value
    // that was accepted.
    editor->onEscapeKey = [this] { finishEditing(); };
    editor->setText (text, true);
    editor->setJustification (juce::Justification::right);
    addAndMakeVisible (*editor);
    editor->setVisible (false);
}

InputLabel::~InputLabel()
{
    // The note is a child of the top-level component, not of this label, so it has to be detached
    // here or that parent would keep a pointer to a deleted label.
    if (note != nullptr)
        if (auto* parent = note->getParentComponent())
            parent->removeChildComponent (note.get());
}

int InputLabel::leadingInt (const juce::String& input)
{
    auto p = input.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + (*p - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);

    value = negative ? -value : value;
    return SaturatingInt::fromInt64 (value);
}

void InputLabel::startEditing (const juce::String& editText)
{
    editor->setText (editText, true);
    editor->setVisible (true);
    editor->grabKeyboardFocus();
}

void InputLabel::finishEditing()
{
    editor->setVisible (false);

    // The usual tooltip is put back only when a refusal was in force, because refuse is what saved
    // it.
    if (refusal.isNotEmpty())
    {
        refusal = {};
        setTooltip (usualTooltip);
        editor->setTooltip ({});
    }

    if (note != nullptr)
        note->setVisible (false);
}

void InputLabel::refuse (const juce::String& why)
{
    // It is saved only on the first refusal in a row, so a second refusal doesn't store the first
    // refusal's text as the usual tooltip.
    if (refusal.isEmpty())
        usualTooltip = getTooltip();

    refusal = why;
    setTooltip (why);
    editor->setTooltip (why);
    editor->selectAll();

    // Said at once beside the field, not only when the pointer rests on it.
    auto* top = getTopLevelComponent();

    // With no separate top-level component there is nowhere to put the note, so the refusal is
    // shown only as the tooltip.
    if (top == nullptr || top == this)
        return;

    if (note == nullptr)
    {
        note = std::make_unique<juce::Label>();
        note->setColour (juce::Label::backgroundColourId, juce::Colour (0xfffff4c2));
        note->setColour (juce::Label::textColourId, juce::Colours::black);
        note->setColour (juce::Label::outlineColourId, juce::Colour (frameColour));
        note->setFont (juce::Font (13.0f));
        note->setInterceptsMouseClicks (false, false);
    }

    // The note is re-parented when the label now sits under a different top-level component than
    // the one it was added to.
    if (note->getParentComponent() != top)
        top->addChildComponent (*note);

    note->setText (why, juce::dontSendNotification);
    const auto field = top->getLocalArea (this, getLocalBounds());
    const auto width = juce::roundToInt (note->getFont().getStringWidthFloat (why)) + 16;
    // x is clamped so the note stays inside the top-level width. For example, with a field at x
    // 700, a note 200 wide and a top 800 wide, x becomes 600. y is 2 px below the field's bottom.
    note->setBounds (juce::jlimit (0, juce::jmax (0, top->getWidth() - width), field.getX()), field.getBottom() + 2, width, 24);
    note->setVisible (true);
    note->toFront (false);
}

void InputLabel::mouseDoubleClick (const juce::MouseEvent&) { edit(); }

void InputLabel::paint (juce::Graphics& g)
{
    const auto field = getLocalBounds().toFloat().reduced (1.0f, 3.0f);
    g.setColour (juce::Colour (fieldColour));
    g.fillRoundedRectangle (field, 3.0f);
    g.setColour (juce::Colour (frameColour));
    g.drawRoundedRectangle (field, 3.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.drawText (text, field.reduced (4.0f, 0.0f), juce::Justification::centredRight, true);
}

void InputLabel::resized() { editor->setBounds (getLocalBounds()); }
