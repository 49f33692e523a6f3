/*
 * Commits a typed tempo. The entry must be digits only and lie within minimumTempo..maximumTempo.
 * A refused entry is logged and the range text is shown. An accepted entry updates the read-out,
 * closes the field, and then reports the tick set by the owner together with the bpm through
 * onTempoEntered.
 */
#include "TempoController.h"

#include "score/Diagnostics.h"

TempoController::TempoController (TempoEditor& t)
    : InputLabel ("120")
    , tempoEditor (t)
{
    editor->onReturnKey = [this] { commit(); };
}

void TempoController::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

juce::String TempoController::rangeText()
{
    return juce::String (juce::CharPointer_UTF8 ("速度須是 ")) + juce::String (minimumTempo) + juce::String (juce::CharPointer_UTF8 (" 到 ")) + juce::String (maximumTempo)
           + juce::String (juce::CharPointer_UTF8 (" 之間的整數（每分鐘拍數）"));
}

void TempoController::commit()
{
    // Only a whole number is a tempo: "abc", "1e2" or "-5" are refused as a bad meter is.
    const auto entry = editor->getText().trim();

    // containsOnly turns signs, decimals and exponents into 0 before leadingInt runs. A digit run
    // beyond the int range saturates and then fails the maximum check.
    const auto bpm = entry.containsOnly ("0123456789") ? leadingInt (entry) : 0;

    // An empty entry already gives bpm 0, which is below the minimum.
    if (entry.isEmpty() || bpm < minimumTempo || bpm > maximumTempo)
    {
        Diagnostics::write ("invalid tempo: " + entry);
        refuse (rangeText());
        return;
    }

    setText (juce::String (bpm));
    finishEditing();

    // The callback runs after the field is closed, so a listener sees the new read-out and no open
    // editor.
    if (onTempoEntered)
        onTempoEntered (tick, bpm);
}
