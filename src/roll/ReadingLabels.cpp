/*
 * Chooses and draws the small reading under each note. A reading stored on the note's own record
 * wins, then the one the lyrics mark; both go through Pinyin::withToneMark. Only when neither
 * exists is the automatic reading used, which is already tone-marked. paint draws each visible
 * note's label in a 14-pixel strip under the note, bold and yellow when the reading is chosen.
 */
#include "ReadingLabels.h"

#include "score/Pinyin.h"

ReadingLabels::ReadingLabels (const SongDocument& songDocument)
    : document (songDocument)
{
}

juce::String ReadingLabels::chosen (int id) const
{
    const auto& records = document.notes();

    if (const auto record = records.find (id); record != records.end() && record->second.reading.isNotEmpty())
        return record->second.reading;

    const auto mark = marked.find (id);
    return mark != marked.end() ? mark->second : juce::String();
}

juce::String ReadingLabels::shown (int id) const
{
    if (const auto choice = chosen (id); choice.isNotEmpty())
        return Pinyin::withToneMark (choice);

    const auto read = automatic.find (id);
    return read != automatic.end() ? read->second : juce::String();
}

void ReadingLabels::paint (juce::Graphics& g, const std::vector<std::shared_ptr<MidiNote>>& notes) const
{
    for (const auto& note : notes)
    {
        const auto bounds = note->getBounds();
        // The strip is at least 48 pixels wide, so a short note's label still fits a few
        // characters.
        const juce::Rectangle<int> area (bounds.getX() + 1, bounds.getBottom(), juce::jmax (bounds.getWidth(), 48), 14);

        if (! note->isVisible() || ! g.clipRegionIntersects (area))
            continue;

        const auto isChosen = chosen (note->id).isNotEmpty();
        const auto text = shown (note->id);

        if (text.isEmpty())
            continue;

        g.setFont (juce::Font (12.0f, isChosen ? juce::Font::bold : juce::Font::plain));
        g.setColour (juce::Colour (isChosen ? chosenColour : automaticColour));
        g.drawText (text, area, juce::Justification::topLeft, false);
    }
}
