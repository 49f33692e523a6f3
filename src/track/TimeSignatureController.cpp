/*
 * Commits a typed meter. parse splits the entry at the first slash, reading each part with
 * leadingInt. commit then checks the numerator and denominator, refusing with a log line and the
 * range text. An accepted meter rewrites the read-out in normalised form, closes the field, and
 * reports it with the tick the owner last set.
 */
#include "TimeSignatureController.h"

#include "score/Diagnostics.h"

TimeSignatureController::TimeSignatureController (TimeSignatureEditor& t)
    : InputLabel (juce::String (4) + "/" + juce::String (4))
    , timeSignatureEditor (t)
{
    editor->onReturnKey = [this] { commit(); };
}

std::pair<int, int> TimeSignatureController::parse (const juce::String& entry)
{
    const auto slash = entry.indexOfChar ('/');
    // Without a slash the whole entry is the numerator and the denominator is 0, which commit
    // refuses. "3/" gives the same 3 and 0.
    const auto numerator = leadingInt (slash >= 0 ? entry.substring (0, slash) : entry);
    const auto denominator = slash >= 0 ? leadingInt (entry.substring (slash + 1)) : 0;
    return { numerator, denominator };
}

void TimeSignatureController::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

juce::String TimeSignatureController::rangeText()
{
    return juce::String (juce::CharPointer_UTF8 ("拍號須是 1 到 255 拍，每拍為 2、4、8、16 或 32 分音符，例如 3/4"));
}

void TimeSignatureController::edit()
{
    // The field opens on the parsed read-out rather than on its raw text.
    const auto [numerator, denominator] = parse (text);
    startEditing (juce::String (numerator) + "/" + juce::String (denominator));
}

void TimeSignatureController::commit()
{
    const auto [numerator, denominator] = parse (editor->getText());

    // The numerator is checked first, so an entry bad on both sides is logged as a bad numerator.
    if (numerator < 1 || numerator > 255)
    {
        Diagnostics::write ("invalid numerator: " + juce::String (numerator));
        refuse (rangeText());
        return;
    }

    // Only 2, 4, 8, 16 and 32 pass; 0, from a missing part, is refused here.
    if (denominator != 2 && denominator != 4 && denominator != 8 && denominator != 16 && denominator != 32)
    {
        Diagnostics::write ("invalid denominator: " + juce::String (denominator));
        refuse (rangeText());
        return;
    }

    // The text is rebuilt from the parsed numbers. For example, " 6 / 8" becomes "6/8", because
    // leadingInt skips leading spaces and stops at the first non-digit.
    setText (juce::String (numerator) + "/" + juce::String (denominator));
    finishEditing();

    if (onTimeSignatureEntered)
        onTimeSignatureEntered (tick, numerator, denominator);
}
