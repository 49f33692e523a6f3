#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainView;

// The road of a generation through the window: the button's press locks the notes and
// sends the score, Cancel and a failure unlock them, a finished vocal shows where its
// audio reaches.
class GenerationFlow
{
public:
    // Sets the generation handler's and the button's callbacks.
    explicit GenerationFlow (MainView& view);

    // The notes unlocked, the audio's end on the ruler, the player's buttons as the audio
    // allows.
    void leaveBusyState();

    // Ends a generation under way as Cancel does.
    void cancel();

    // At start: a generation the program was closed in the middle of is taken up when the
    // song is the one it renders, as if generate had been pressed; otherwise the user is
    // told that it was lost.
    void resumeLastRun();

private:
    // Shows the first sung note the voice cannot sing and says so; false when there is none.
    bool refuseUnsingable();

    void finished();

    MainView& view;
};
