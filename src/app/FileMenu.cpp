/*
 * Builds the File menu anew each time it opens, from `SongCommands`' recent list and its export
 * states, and sends chosen items back to `SongCommands`. The fixed items use ids 1 to 8, and the
 * recent songs use ids from 100 upward, one per list position. `onQuit` defaults to the
 * application's quit, and tests can replace it.
 */
#include "FileMenu.h"

#include "SongCommands.h"

namespace
{
// Builds a menu item with its id, label, shortcut text and enabled state.
juce::PopupMenu::Item itemOf (int id, const juce::String& text, const juce::String& keys = {}, bool enabled = true)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.shortcutKeyDescription = keys;
    item.isEnabled = enabled;
    return item;
}
} // namespace

FileMenu::FileMenu (SongCommands& songCommands)
    : commands (songCommands)
{
    // The application instance is checked for null before quitting.
    onQuit = [] {
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();
    };
}

juce::StringArray FileMenu::getMenuBarNames() { return { "File" }; }

juce::PopupMenu FileMenu::getMenuForIndex (int, const juce::String&)
{
    juce::PopupMenu recent;
    const auto files = commands.recent();

    // Item ids are 100 plus the index. For example, "/a/b/song.voxlet" at index 0 becomes id 100
    // with the label "song  (/a/b)".
    for (int i = 0; i < files.size(); ++i)
        recent.addItem (itemOf (firstRecentItem + i, juce::File (files[i]).getFileNameWithoutExtension() + "  (" + juce::File (files[i]).getParentDirectory().getFullPathName() + ")"));

    juce::PopupMenu menu;
    menu.addItem (itemOf (newItem, "New", "Ctrl+N"));
    // Three full stops: the face's ellipsis is the centred one of Chinese text.
    menu.addItem (itemOf (openItem, "Open...", "Ctrl+O"));
    // The submenu is greyed out when there are no recent songs.
    menu.addSubMenu ("Open Recent", recent, files.size() > 0);
    menu.addSeparator();
    menu.addItem (itemOf (saveItem, "Save", "Ctrl+S"));
    menu.addItem (itemOf (saveAsItem, "Save As...", "Ctrl+Shift+S"));
    menu.addSeparator();
    // Each export item is enabled as `SongCommands` reports at the moment the menu opens.
    menu.addItem (itemOf (exportWavItem, "Export WAV...", {}, commands.canExportWav()));
    menu.addItem (itemOf (exportMixItem, "Export WAV with Accompaniment...", {}, commands.canExportMix()));
    menu.addItem (itemOf (exportMidiItem, "Export MIDI...", {}, commands.canExportMidi()));
    menu.addSeparator();
    menu.addItem (itemOf (quitItem, "Quit", "Ctrl+Q"));
    return menu;
}

void FileMenu::menuItemSelected (int id, int)
{
    // The list is read again here. If it has shrunk since the menu was shown, an id past its end
    // does nothing. For example, id 102 opens the entry at index 2 only if it still exists.
    if (id >= firstRecentItem)
    {
        if (const auto files = commands.recent(); id - firstRecentItem < files.size())
            commands.openRecent (juce::File (files[id - firstRecentItem]));

        return;
    }

    switch (id)
    {
        case newItem:
            commands.newSong();
            break;
        case openItem:
            commands.open();
            break;
        case saveItem:
            commands.save();
            break;
        case saveAsItem:
            commands.saveAs();
            break;
        case exportWavItem:
            commands.exportWav();
            break;
        case exportMixItem:
            commands.exportMix();
            break;
        case exportMidiItem:
            commands.exportMidi();
            break;
        case quitItem:
            if (onQuit)
                onQuit();
            break;
        // Ids outside the enum are ignored.
        default:
            break;
    }
}
