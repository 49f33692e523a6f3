/*
 * Ties a text editor to the song document in both directions. Each edit goes to the document
 * through typeLyrics. The document's lyricsChanged notice writes the document's lyrics back into
 * the field. Undo and redo, from the keys and from the context menu, go to the document's typing
 * history rather than the editor's own. A paint pass then underlines each unsingable character.
 */
#include "LyricsField.h"

#include "score/LyricRules.h"

LyricsField::LyricsField (SongDocument& d)
    : document (d)
{
    setTextToShowWhenEmpty (juce::String (juce::CharPointer_UTF8 ("在這裡輸入歌詞，每個字唱一個音符")), juce::Colours::grey);
    setMultiLine (true, true);
    setReturnKeyStartsNewLine (true);
    // Passing false sends no change message, so filling the field here does not call typeLyrics.
    setText (document.lyrics(), false);
    onTextChange = [this] { document.typeLyrics (getText()); };
    // The field stays registered until its destructor, so the document must outlive it.
    document.addListener (*this);
}

LyricsField::~LyricsField() { document.removeListener (*this); }

bool LyricsField::keyPressed (const juce::KeyPress& key)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    // Caught before the base editor sees the key, so the editor's own undo never runs.
    if (key == juce::KeyPress ('z', ctrl, 0))
    {
        document.undoTyping();
        return true;
    }

    if (key == juce::KeyPress ('z', ctrl | shift, 0) || key == juce::KeyPress ('y', ctrl, 0))
    {
        document.redoTyping();
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

void LyricsField::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);
    const auto text = getText();

    g.setColour (juce::Colour (invalidColour));

    // Each bad index gets a 2 px bar along the bottom of its glyph box, at least 4 px wide, so
    // narrow or zero-width characters still show a mark.
    for (const auto position : invalidLyricsPositions (text))
        for (const auto& box : getTextBounds ({ position, position + 1 }))
            g.fillRect (box.getX(), box.getBottom() - 1, juce::jmax (box.getWidth(), 4), 2);
}

void LyricsField::addPopupMenuItems (juce::PopupMenu& menu, const juce::MouseEvent*)
{
    namespace Ids = juce::StandardApplicationCommandIDs;
    menu.addItem (Ids::cut, TRANS ("Cut"), ! getHighlightedRegion().isEmpty());
    menu.addItem (Ids::copy, TRANS ("Copy"), ! getHighlightedRegion().isEmpty());
    menu.addItem (Ids::paste, TRANS ("Paste"));
    menu.addItem (Ids::del, TRANS ("Delete"));
    menu.addSeparator();
    menu.addItem (Ids::selectAll, TRANS ("Select All"));
    menu.addSeparator();
    menu.addItem (Ids::undo, TRANS ("Undo"), document.canUndoTyping());
    menu.addItem (Ids::redo, TRANS ("Redo"), document.canRedoTyping());
}

void LyricsField::performPopupMenuAction (int menuItemId)
{
    // The menu's Undo and Redo are the song's, as the keys are.
    if (menuItemId == juce::StandardApplicationCommandIDs::undo)
        document.undoTyping();
    else if (menuItemId == juce::StandardApplicationCommandIDs::redo)
        document.redoTyping();
    else
        juce::TextEditor::performPopupMenuAction (menuItemId);
}

void LyricsField::lyricsChanged()
{
    // Skipped when the text already matches, as after the field's own typing, so the caret and
    // selection are not reset.
    if (getText() != document.lyrics())
        setText (document.lyrics(), false);

    if (onLyricsChanged)
        onLyricsChanged();
}
