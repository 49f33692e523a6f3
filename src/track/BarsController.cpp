/*
 * A label that shows a position as bar:beat:sixteenth, which the user can edit by double-clicking.
 * On return the entry is parsed and checked against the bar count and against the meter row in
 * force. It is then shown again with two-digit fields and turned into a tick for
 * onPositionEntered. The bar table set from the score is used when present; before that, one is
 * built from the time-signature editor's changes.
 */
#include "BarsController.h"

#include "score/Diagnostics.h"
#include "score/SaturatingInt.h"
#include "score/TempoMap.h"

namespace
{
juce::String twoDigits (int value) { return juce::String::formatted ("%02d", value); }
} // namespace

BarsController::BarsController (vocalMetadata& s, TimeSignatureEditor& t)
    : InputLabel (juce::String (0) + ":" + twoDigits (0) + ":" + twoDigits (0))
    , score (s)
    , timeSignatureEditor (t)
{
    editor->onReturnKey = [this] { commit(); };
}

BarsController::Position BarsController::parse (const juce::String& entry)
{
    Position position;
    const auto first = entry.indexOfChar (':');
    position.bar = leadingInt (first >= 0 ? entry.substring (0, first) : entry);

    if (first < 0)
        return position;

    const auto rest = entry.substring (first + 1);
    const auto second = rest.indexOfChar (':');
    position.beat = leadingInt (second >= 0 ? rest.substring (0, second) : rest);
    // Without a second colon the sixteenth is 0; without any colon only the bar is read, so "5"
    // sets bar 5 and leaves the other fields as Position starts them.
    position.sixteenth = second >= 0 ? leadingInt (rest.substring (second + 1)) : 0;
    return position;
}

void BarsController::setPosition (int bar, int beat, int sixteenth)
{
    text = juce::String (bar) + ":" + twoDigits (beat) + ":" + twoDigits (sixteenth);
    repaint();
}

void BarsController::mouseDoubleClick (const juce::MouseEvent&)
{
    const auto position = parse (text);
    // Editing starts from the numbers without padding: "3:02:01" becomes "3:2:1".
    startEditing (juce::String (position.bar) + ":" + juce::String (position.beat) + ":" + juce::String (position.sixteenth));
}

void BarsController::commit()
{
    const auto [bar, beat, sixteenth] = parse (editor->getText());

    // A rejected entry only ends editing; the shown position stays as it was.
    if (bar >= score.numberOfBars)
    {
        Diagnostics::write ("bars over numberOfBars: " + juce::String (bar) + "/" + juce::String (score.numberOfBars));
        finishEditing();
        return;
    }

    // Before the first score hand-over there is no table yet: the meter list gives one.
    const auto table = barTable.isEmpty() ? buildBarTable (score.ticksPerBeat, timeSignatureEditor.getTimeSignatureChanges()) : barTable;

    int rowIndex = -1;

    // Searches from the end for the last row that starts before the bar. When no row does, row 0
    // is used for the checks and the tick stays 0.
    for (int i = table.size(); --i >= 0;)
    {
        if (table.getReference (i).barIndex < bar)
        {
            rowIndex = i;
            break;
        }
    }

    const auto& row = table.getReference (juce::jmax (0, rowIndex));

    if (row.numerator < beat)
    {
        Diagnostics::write ("beat over beat_max: " + juce::String (beat) + "/" + juce::String (row.numerator));
        finishEditing();
        return;
    }

    if (sixteenth > row.sixteenthsPerBeat)
    {
        Diagnostics::write ("beat over beat_max: " + juce::String (sixteenth) + "/" + juce::String (row.sixteenthsPerBeat));
        finishEditing();
        return;
    }

    // The text is updated before the tick is worked out, so the label shows the entry even when
    // the tick stays 0.
    setPosition (bar, beat, sixteenth);
    finishEditing();

    juce::int64 tick = 0;

    if (rowIndex >= 0 && row.denominator > 0 && row.sixteenthsPerBeat > 0)
    {
        const auto beatTicks = ticksPerMeterBeat (score.ticksPerBeat, row.denominator);
        const auto sixteenthTicks = beatTicks / row.sixteenthsPerBeat;
        // Beat and sixteenth count from 1, and bars count from the row's barIndex plus one. Take a
        // row at tick 0 with barIndex 0, 4 beats of 480 ticks and 4 sixteenths per beat: the entry
        // 2:3:2 gives 1 bar of 4 beats plus 2 beats, which is 2880 ticks, plus one sixteenth of
        // 120, for 3000. The products are taken in int64.
        tick = row.tick + (juce::int64) (sixteenth - 1) * sixteenthTicks + ((juce::int64) beat - 1 + ((juce::int64) bar - row.barIndex - 1) * row.numerator) * beatTicks;
    }

    if (onPositionEntered)
        onPositionEntered (SaturatingInt::fromInt64 (tick));
}
