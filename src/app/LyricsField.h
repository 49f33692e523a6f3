#pragma once

#include "document/SongDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The lyrics text field: what is typed becomes the song's lyrics as undo steps, and the
// lyrics the song gets otherwise (undo, a drop, a song opened) show here. Ctrl+Z and
// Ctrl+Shift+Z (or Ctrl+Y) undo and redo typing, and leave the notes' steps be.
class LyricsField : public juce::TextEditor
    , public SongDocument::Listener
{
public:
    explicit LyricsField (SongDocument& document);
    ~LyricsField() override;

    // The song's lyrics changed, typed or not.
    std::function<void()> onLyricsChanged;

    bool keyPressed (const juce::KeyPress& key) override;

    // Characters that cannot be sung are underlined in red.
    void paintOverChildren (juce::Graphics& g) override;
    static constexpr juce::uint32 invalidColour = 0xffff3030;
    void addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent* event) override;
    void performPopupMenuAction (int menuItemId) override;
    void notesChanged (const std::vector<NoteChange>&, bool) override {}
    void lyricsChanged() override;

private:
    SongDocument& document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricsField)
};
