/*
 * Edits a copy of one note's portamento and vibrato using five sliders, a toggle and a reset
 * button. The constructor sets up every slider from a table and wires each control to changed or
 * to the reset. changed reads the controls back into the copy, and show writes the copy into the
 * controls without sending notifications. onChanged receives the copy after every change. Settings
 * the note does not have are shown with default-constructed values, and a setting becomes the
 * note's own only once it was already set or differs from those defaults.
 */
#include "NoteExpressionPanel.h"

NoteExpressionPanel::NoteExpressionPanel (const vocalNote& note)
    : shown (note)
{
    // Each row ties a slider to its label text and range; that text is also used as the slider's
    // name.
    const struct
    {
        juce::Slider& slider;
        const char* name;
        double low, high, step;
    } rows[] = {
        { glideIn, "Glide in (ms)", 0.0, notePortamento::maxMs, 1.0 },
        { glideOut, "Glide out (ms)", 0.0, notePortamento::maxMs, 1.0 },
        { depth, "Vibrato depth (cents)", 0.0, noteVibrato::maxDepth, 1.0 },
        { rate, "Vibrato rate (Hz)", noteVibrato::minRate, noteVibrato::maxRate, 0.1 },
        { start, "Vibrato starts at (of the note)", 0.0, 1.0, 0.01 },
    };

    for (const auto& row : rows)
    {
        auto* label = labels.add (std::make_unique<juce::Label> (juce::String(), row.name));
        // The label sits to the left of its slider, in the labelWidth that resized leaves free.
        label->attachToComponent (&row.slider, true);
        row.slider.setName (row.name);
        row.slider.setRange (row.low, row.high, row.step);
        row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
        row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
        // One change a gesture: a drag is handed up when it ends, a typed value at once.
        row.slider.onDragEnd = [this] { changed(); };
        // onValueChange also fires during a drag, so while the mouse button is down it is skipped
        // and the drag reports once, through onDragEnd.
        row.slider.onValueChange = [this, &slider = row.slider] {
            if (! slider.isMouseButtonDown())
                changed();
        };
        addAndMakeVisible (row.slider);
    }

    noVibrato.onClick = [this] { changed(); };
    addAndMakeVisible (noVibrato);

    // Clearing both settings gives the note back to the voice; show then displays the default
    // values.
    voiceOwn.onClick = [this] {
        shown.vibrato.reset();
        shown.portamento.reset();
        show();

        if (onChanged)
            onChanged (shown);
    };
    addAndMakeVisible (voiceOwn);

    // Values are set without notifications, so building the panel never calls changed or
    // onChanged.
    show();
    setSize (420, 6 * 28 + 40);
}

void NoteExpressionPanel::show()
{
    const auto portamento = shown.portamento.value_or (notePortamento {});
    const auto vibrato = shown.vibrato.value_or (noteVibrato {});
    glideIn.setValue (portamento.in, juce::dontSendNotification);
    glideOut.setValue (portamento.out, juce::dontSendNotification);
    depth.setValue (vibrato.depth, juce::dontSendNotification);
    rate.setValue (vibrato.rate, juce::dontSendNotification);
    start.setValue (vibrato.start, juce::dontSendNotification);
    // The box is ticked only when the note has its own vibrato with depth 0 or less; a note
    // without its own vibrato shows it unticked.
    noVibrato.setToggleState (shown.vibrato.has_value() && shown.vibrato->depth <= 0.0, juce::dontSendNotification);

    for (auto* slider : { &depth, &rate, &start })
        slider->setEnabled (! noVibrato.getToggleState());
}

void NoteExpressionPanel::changed()
{
    auto portamento = shown.portamento.value_or (notePortamento {});
    portamento.in = glideIn.getValue();
    portamento.out = glideOut.getValue();

    // No vibrato is a depth of 0; the depth it had comes back when it is switched on again.
    auto vibrato = shown.vibrato.value_or (noteVibrato {});
    const auto wasNone = shown.vibrato.has_value() && shown.vibrato->depth <= 0.0;
    // Suppose the note has its own vibrato at depth 0 and the box is unticked. wasNone is true, so
    // the default depth is used instead of the slider's 0, which would leave the vibrato silent.
    // With the box still ticked, the depth stays 0.
    vibrato.depth = noVibrato.getToggleState() ? 0.0 : wasNone ? noteVibrato {}.depth
                                                               : depth.getValue();
    vibrato.rate = rate.getValue();
    vibrato.start = start.getValue();

    // Example: a note with no portamento of its own, with glide in dragged back to its default
    // value, keeps none of its own.
    const auto glideTouched = shown.portamento.has_value() || portamento.in != notePortamento {}.in || portamento.out != notePortamento {}.out;
    const auto vibratoTouched = shown.vibrato.has_value() || noVibrato.getToggleState() || vibrato.depth != noteVibrato {}.depth || vibrato.rate != noteVibrato {}.rate
                                || vibrato.start != noteVibrato {}.start;

    // Only what was set becomes the note's own; the rest stays the voice's.
    if (glideTouched)
        shown.portamento = portamento;

    if (vibratoTouched)
        shown.vibrato = vibrato;

    // Shown again so the sliders pick up the depth chosen above and the enabled state that follows
    // the toggle.
    show();

    if (onChanged)
        onChanged (shown);
}

void NoteExpressionPanel::resized()
{
    auto area = getLocalBounds().reduced (8);
    const auto labelWidth = 190;

    for (auto* slider : { &glideIn, &glideOut, &depth, &rate, &start })
        slider->setBounds (area.removeFromTop (28).withTrimmedLeft (labelWidth));

    auto bottom = area.removeFromTop (32).withTrimmedTop (4);
    noVibrato.setBounds (bottom.removeFromLeft (140));
    voiceOwn.setBounds (bottom.removeFromRight (160));
}
