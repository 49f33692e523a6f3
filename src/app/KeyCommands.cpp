#include "KeyCommands.h"

KeyCommands::KeyCommands (SongCommands& c, FileMenu& m, WavPlayer& p, MidiRegion& r)
    : commands (c)
    , menu (m)
    , player (p)
    , region (r)
{
}

bool KeyCommands::keyPressed (const juce::KeyPress& key, juce::Component* focused, juce::Component* origin)
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    // Saving, opening and quitting are no typing keys: they work from the text fields too.
    const std::pair<K, std::function<void()>> fileKeys[] = {
        { K ('o', ctrl, 0), [this] { commands.open(); } },
        { K ('s', ctrl, 0), [this] { commands.save(); } },
        { K ('s', ctrl | shift, 0), [this] { commands.saveAs(); } },
        { K ('q', ctrl, 0), [this] { menu.onQuit(); } },
    };

    for (const auto& [press, action] : fileKeys)
    {
        if (key == press)
        {
            action();
            return true;
        }
    }

    // Typing belongs to the text fields.
    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return false;

    if (key == K ('n', ctrl, 0))
    {
        commands.newSong();
        return true;
    }

    if (key == K (K::spaceKey))
    {
        if (player.playOrPause.isEnabled())
            player.playOrPause.triggerClick();

        return true;
    }

    if (key == K (K::homeKey))
    {
        region.setPlayPosition (0);
        region.centreOnPlayhead();
        return true;
    }

    // Ctrl+= and Ctrl++ (with or without Shift, as keyboards give them) and Ctrl+-.
    if (key == K ('=', ctrl, 0) || key == K ('+', ctrl, 0) || key == K ('=', ctrl | shift, 0) || key == K ('+', ctrl | shift, 0))
    {
        region.zoomBy (zoomStep, region.xOfPlayhead());
        return true;
    }

    if (key == K ('-', ctrl, 0))
    {
        region.zoomBy (1.0 / zoomStep, region.xOfPlayhead());
        return true;
    }

    // The main view has the keys when nothing else does: the roll's editing keys too.
    return region.notePanel->keyPressed (key, origin);
}
