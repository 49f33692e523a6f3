/*
 * Paints the song's counts and warnings from references it holds to the document, the note panel,
 * the config and three strings, so every repaint shows their current values. The two counts sit at
 * the right, the version near the top and the MIDI or export name along the bottom. Each warning
 * is drawn only while its condition holds: notes with neither word nor reading, a folder that
 * cannot be written, overlapping notes, a live problem, and the first lyric character that cannot
 * be sung.
 */
#include "SongStatus.h"

#include "score/LyricRules.h"

// Everything passed in is kept by reference, so each must outlive this component.
SongStatus::SongStatus (const SongDocument& d, const NotePanel& n, const Config& c, const juce::String& e, const juce::String& l, const juce::String& v)
    : document (d)
    , notes (n)
    , config (c)
    , exportedFile (e)
    , liveProblem (l)
    , version (v)
{
    // Neither this component nor any child takes clicks, so the components beneath keep them.
    setInterceptsMouseClicks (false, false);
}

void SongStatus::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    const auto& text = document.lyrics();

    g.setColour (juce::Colour (0xff96938f));
    // The box's left edge is W minus at most 140. At W = 800 it runs from 660 to 780, ending 20
    // pixels short of the edge; below 140 pixels wide it starts at 0.
    g.drawText ("Lyrics: " + juce::String (countSung (text)), juce::Rectangle<int> (W - juce::jmin (W, 140), 30, 120, 30), juce::Justification::centredRight, true);
    g.drawText ("Notes: " + juce::String ((int) document.notes().size()), juce::Rectangle<int> (W - juce::jmin (W, 140), 60, 120, 30), juce::Justification::centredRight, true);
    // Once an export has set a name, it replaces the configured MIDI file.
    g.drawText (exportedFile.isNotEmpty() ? exportedFile : config.midiFile, juce::Rectangle<int> (20, H - juce::jmin (H, 30), juce::jmax (W, 40) - 40, juce::jmin (H, 30)), juce::Justification::centredRight, true);

    g.setColour (juce::Colour (0xff68635f));
    g.drawText ("v" + version, juce::Rectangle<int> (300, 65, 60, 30), juce::Justification::centredLeft, true);

    // Notes without a word are left out of the vocal: say so.
    // A note with a reading of its own is sung by it.
    const auto& shown = notes.noteBox.notes;
    const auto unsung = (int) std::count_if (shown.begin(), shown.end(), [this] (const auto& note) { return note->word.isEmpty() && notes.chosenReading (note->id).isEmpty(); });

    if (unsung > 0)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawText (juce::String (unsung) + juce::String (juce::CharPointer_UTF8 (" 個音符沒有歌詞，不會被唱出")), juce::Rectangle<int> (W - juce::jmin (W, 340), 90, 320, 30), juce::Justification::centredRight, true);
    }

    // Nothing said here would last: the song file is the way out.
    if (config.cannotKeep())
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("無法寫入 ")) + config.folder() + juce::String (juce::CharPointer_UTF8 ("：這首歌不會自動保存，下次開啟就不見了。請用 File > Save As... 存成歌曲檔。")),
                          juce::Rectangle<int> (300, 160, juce::jmax (300, W - 480), 40),
                          juce::Justification::topLeft,
                          2);
    }

    // Under the roll, where the notes are.
    auto under = juce::Rectangle<int> (20, H - juce::jmin (H, 30), juce::jmax (W, 40) - 40, juce::jmin (H, 30));

    if (const auto overlaps = notes.noteBox.overlaps; overlaps > 0)
    {
        g.setColour (juce::Colour (MidiNote::overlapColour));
        g.drawText (juce::String (overlaps) + juce::String (juce::CharPointer_UTF8 (" 個音符重疊")), under.removeFromLeft (140), juce::Justification::centredLeft, true);
    }

    if (liveProblem.isNotEmpty())
    {
        g.setColour (juce::Colour (0xffff6040));
        g.drawText (liveProblem, under.removeFromLeft (juce::jmin (under.getWidth(), 560)), juce::Justification::centredLeft, true);
    }

    // Only the first invalid position is named, and it indexes the lyric text itself.
    if (const auto invalid = invalidLyricsPositions (text); ! invalid.empty())
    {
        // The first character that cannot be sung, named so it can be found.
        g.setColour (juce::Colour (0xffff0000));
        g.drawText (describeCharacter (text[invalid.front()]) + juce::String (juce::CharPointer_UTF8 (" 不能唱：只能輸入中文與這些標點符號")), juce::Rectangle<int> (300, 100, juce::jmax (300, W - 480), 30), juce::Justification::topLeft, true);
        g.drawText (juce::String (juce::CharPointer_UTF8 (kLyricsHintLine)), juce::Rectangle<int> (300, 130, 300, 30), juce::Justification::topLeft, true);
    }
}
