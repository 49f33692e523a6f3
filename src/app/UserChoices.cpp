/*
 * Brings the saved voice, grid and edit mode back into their controls when constructed. From then
 * on it writes each new choice back to the settings: the voice list's onChange, a change listener
 * on the grid and the mode controller's onModeChanged each do so.
 */
#include "UserChoices.h"

#include "style/VoiceListLookAndFeel.h"

namespace
{
constexpr const char* drawModeName = "draw";
constexpr const char* selectModeName = "select";
} // namespace

UserChoices::UserChoices (Settings& settingsToKeep, juce::ComboBox& voiceList, GridController& gridToKeep, ModeController& mode)
    : settings (settingsToKeep)
    , voices (voiceList)
    , grid (gridToKeep)
{
    // A voice is selected only when its model equals the saved one, so an empty or unknown saved
    // voice leaves the list as it is.
    for (const auto id : { VoiceListLookAndFeel::femaleId, VoiceListLookAndFeel::maleId })
        if (settings.voice.isNotEmpty() && VoiceListLookAndFeel::modelOf (id) == settings.voice)
            voices.setSelectedId (id, juce::dontSendNotification);

    voices.onChange = [this] {
        settings.voice = VoiceListLookAndFeel::modelOf (voices.getSelectedId());
        announceVoice();
    };

    if (settings.grid != 0 && grid.comboBox.indexOfItemId (settings.grid) >= 0)
        grid.comboBox.setSelectedId (settings.grid, juce::sendNotificationAsync);

    grid.addChangeListener (this);

    // Any other saved value leaves the mode as it is.
    if (settings.editMode == drawModeName)
        mode.choose (ModeController::drawMode);
    else if (settings.editMode == selectModeName)
        mode.choose (ModeController::selectMode);

    // Every mode other than draw is saved as select.
    mode.onModeChanged = [this] (int newMode) { settings.editMode = newMode == ModeController::drawMode ? drawModeName : selectModeName; };
}

// The listener is removed here, so the grid controller must still exist when this is destroyed.
UserChoices::~UserChoices() { grid.removeChangeListener (this); }

void UserChoices::announceVoice()
{
    if (onVoiceChanged)
        onVoiceChanged (VoiceListLookAndFeel::modelOf (voices.getSelectedId()));
}

void UserChoices::changeListenerCallback (juce::ChangeBroadcaster*) { settings.grid = grid.comboBox.getSelectedId(); }
