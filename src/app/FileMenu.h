#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SongCommands;

// The menu bar's File menu, with the shortcuts the main view answers to.
class FileMenu : public juce::MenuBarModel
{
public:
    enum Item
    {
        newItem = 1,
        openItem,
        saveItem,
        saveAsItem,
        exportWavItem,
        exportMixItem,
        exportMidiItem,
        quitItem,
        firstRecentItem = 100
    };

    explicit FileMenu (SongCommands& commands);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    // Quit: the application's own quit, which tests replace.
    std::function<void()> onQuit;

private:
    SongCommands& commands;
};
