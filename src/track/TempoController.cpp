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

void TempoController::commit()
{
    // Only a whole number is a tempo: "abc", "1e2" or "-5" are refused as a bad meter is.
    const auto entry = editor->getText().trim();

    if (entry.isEmpty() || ! entry.containsOnly ("0123456789"))
    {
        Diagnostics::write ("invalid tempo: " + entry);
        finishEditing();
        return;
    }

    auto bpm = leadingInt (entry);

    if (bpm < minimumTempo + 1)
        bpm = minimumTempo;
    else if (bpm > maximumTempo)
        bpm = maximumTempo;

    setText (juce::String (bpm));
    finishEditing();

    if (onTempoEntered)
        onTempoEntered (tick, bpm);
}
