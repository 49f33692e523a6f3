#pragma once

#include "score/createVocalRequest.h"

class MainView;

// What is heard while composing, through the window: the switches, the background render
// of each change swapped into the player, pitches sounded as notes are drawn, the
// metronome, and the accompaniment or backing track beside the voice.
class ListeningFlow
{
public:
    // Makes the switches and the live render and connects them.
    explicit ListeningFlow (MainView& view);

    // The song as it now stands: `sung` is what generate would send, `digest` its digest.
    // Renders it when the player does not hold it yet, and brings the clicks and what
    // plays beside the voice up to date.
    void songSettled (createVocalRequest sung, const juce::String& digest);

private:
    void hearSettings();
    void rendered (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& digest);

    MainView& view;
};
