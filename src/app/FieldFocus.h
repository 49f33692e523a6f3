#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives a dialog's text field the keyboard as the dialog opens, so what the user types goes
// into it: at once, and again once the window manager has made the dialog's window the
// active one (on X11 a new window is focused some milliseconds after it is shown).
class FieldFocus
{
public:
    static void give (juce::TextEditor& field, bool selectAll);

private:
    static void whenActive (juce::Component::SafePointer<juce::TextEditor> field, bool selectAll, int triesLeft);

    FieldFocus() = delete;
};
