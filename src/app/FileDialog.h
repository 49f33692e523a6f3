#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's own file dialog, the same on every desktop with no helper program: a
// file to open, or a name to save under, whose field has the keyboard with the name
// selected, so typing replaces it and Return saves.
class FileDialog
{
public:
    // `start`: the folder to open in, or (saving) the file whose name to offer. Nothing is
    // called when the dialog is dismissed.
    void choose (bool saving, const juce::String& title, const juce::File& start, const juce::String& patterns, std::function<void (const juce::File&)> chosen);

private:
    static juce::TextEditor* nameFieldOnScreen();

    std::unique_ptr<juce::FileChooser> chooser;
};
