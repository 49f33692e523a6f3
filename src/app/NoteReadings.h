#pragma once

#include "document/SongDocument.h"
#include "model/Settings.h"
#include "roll/NotePanel.h"
#include "service/ReadingsApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What each note sings on: the service's readings shown under the notes soon after the
// notes or the lyrics change, and a note's menu to choose another reading, type one or
// go back to the automatic one, each choice one undo step.
class NoteReadings : public SongDocument::Listener
    , private juce::Timer
{
public:
    // How long the notes and lyrics stay still before the readings are asked for.
    static constexpr int quietMs = 50;

    enum MenuItem
    {
        typeItem = 1,
        automaticItem,
        expressionItem,
        firstChoiceItem = 100
    };

    NoteReadings (SongDocument& document, NotePanel& panel, Settings& settings);
    ~NoteReadings() override;

    // Asks for the readings of the song as it stands now.
    void refresh();

    // The menu of a note: its character's readings, the one sung ticked, then "Type
    // pinyin…" and "Automatic", and after them the note's glides and vibrato.
    juce::PopupMenu menuFor (int id) const;

    // Does what the menu item chosen for a note says.
    void choose (int id, int item);

    // Fixes a note's reading (numbered pinyin), or makes it automatic again (empty): one
    // undo step, none when nothing changes.
    void setReading (int id, const juce::String& reading);

    // Pinyin typed for a note: fixed when it is a Mandarin syllable, otherwise refused
    // through onRefused with a message naming what was typed.
    void typed (int id, const juce::String& pinyin);

    // Shows the menu for `target` and calls `chosen` with the item (0 when dismissed).
    // Tests answer it; by default the framework's pop-up menu.
    std::function<void (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> chosen)> showMenu;

    // Asks for pinyin for a note's character and calls `typed` unless cancelled. Tests
    // answer it; by default a small window with a text field.
    std::function<void (const juce::String& character, std::function<void (const juce::String&)> typed)> askPinyin;

    std::function<void (const juce::String& message)> onRefused;

    // The note's glides and vibrato were asked for: its id and the note on the roll.
    std::function<void (int id, juce::Component* target)> onExpression;

    void notesChanged (const std::vector<NoteChange>&, bool) override { startTimer (quietMs); }
    void lyricsChanged() override { startTimer (quietMs); }
    void notesPlaced() override { startTimer (quietMs); }

private:
    void timerCallback() override;
    void openMenu (int id);
    juce::String wordOf (int id) const;

    SongDocument& document;
    NotePanel& panel;
    ReadingsApi api;
    std::map<int, juce::StringArray> choices;
    std::map<int, juce::String> automatic;

    JUCE_DECLARE_NON_COPYABLE (NoteReadings)
};
