#pragma once

#include "model/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The switches of what sounds while composing: the song rendered again after each edit
// ("即時試聽", with a turning mark while a render is on its way), notes heard as they are
// drawn, and the metronome. Each is kept in the settings as it is flipped.
class PlaybackSwitches : public juce::Component
    , private juce::Timer
{
public:
    explicit PlaybackSwitches (Settings& settings);

    // A live render is waited for or under way: the mark turns.
    void setWorking (bool working);
    bool isWorking() const { return working; }

    // A switch was flipped; the settings already hold its new state.
    std::function<void()> onLiveChanged, onPreviewChanged, onMetronomeChanged;

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::ToggleButton live, preview, metronome;

private:
    void timerCallback() override;
    juce::Rectangle<float> markArea() const;

    Settings& settings;
    bool working = false;
    float angle = 0.0f;
};
