/*
 * Offers grid sizes keyed by cells per whole note plus an off entry, and on each choice sets the
 * roll view's division and broadcasts a change.
 */
#include "GridController.h"

GridController::GridController (RollView& v)
    : view (v)
{
    // The id is the number of cells per whole note; triplets have 1.5 times as many.
    const std::pair<const char*, int> entries[] = {
        { "1/1", 1 },
        { "1/2", 2 },
        { "1/4", 4 },
        { "1/8", 8 },
        { "1/16", 16 },
        { "1/32", 32 },
        { "1/64", 64 },
        { "1/2T", 3 },
        { "1/4T", 6 },
        { "1/8T", 12 },
        { "1/16T", 24 },
        { "1/32T", 48 },
        { "1/64T", 96 },
        { "OFF", offId },
    };

    for (const auto& [text, id] : entries)
        comboBox.addItem (text, id);

    comboBox.onChange = [this] {
        view.setDivision (division());
        sendChangeMessage();
    };
    // Selected asynchronously, so onChange first sets the view's division once the message loop
    // runs.
    comboBox.setSelectedId (4, juce::sendNotificationAsync);
    addAndMakeVisible (comboBox);
}

GridController::~GridController() = default;

int GridController::division() const
{
    const auto id = comboBox.getSelectedId();
    // Combo box ids must be non-zero, so off has its own id and maps to 0 here.
    return id == offId ? 0 : id;
}

void GridController::resized() { comboBox.setBounds (getLocalBounds()); }
