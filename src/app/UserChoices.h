#pragma once

#include "model/Settings.h"
#include "roll/GridController.h"
#include "roll/ModeController.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the user chose and expects to find again at the next start: the voice, the grid and
// the edit mode. Brought back from the settings when made (a setting never written leaves
// the control as it is), written to them on each change.
class UserChoices : private juce::ChangeListener
{
public:
    UserChoices (Settings& settings, juce::ComboBox& voices, GridController& grid, ModeController& mode);
    ~UserChoices() override;

    // The voice model chosen, at once and after each choice.
    std::function<void (const juce::String&)> onVoiceChanged;

    // Tells onVoiceChanged the voice now chosen.
    void announceVoice();

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    Settings& settings;
    juce::ComboBox& voices;
    GridController& grid;

    JUCE_DECLARE_NON_COPYABLE (UserChoices)
};
