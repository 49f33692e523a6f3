#pragma once

#include "audio/WavPlayer.h"
#include "FileMenu.h"
#include "roll/MidiRegion.h"
#include "SongCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The window's keys: the file keys from anywhere, and the roll's and the transport's
// keys unless a text field has the keyboard.
class KeyCommands
{
public:
    KeyCommands (SongCommands& commands, FileMenu& menu, WavPlayer& player, MidiRegion& region);

    // What Ctrl+= and Ctrl+- multiply the zoom by.
    static constexpr double zoomStep = 1.25;

    // True when the key did something; `focused` is the component with the keyboard and
    // `origin` the one the roll's keys are reported from.
    bool keyPressed (const juce::KeyPress& key, juce::Component* focused, juce::Component* origin);

private:
    SongCommands& commands;
    FileMenu& menu;
    WavPlayer& player;
    MidiRegion& region;
};
