#pragma once

#include "model/Settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The switches of what sounds while composing: the accompaniment and its level, the song
// rendered again after each edit ("即時試聽", with a turning mark while a render is on
// its way), notes heard as they are drawn, and the metronome. Each is kept in the
// settings as it is set.
class PlaybackSwitches : public juce::Component
    , private juce::Timer
{
public:
    explicit PlaybackSwitches (Settings& settings);

    // A live render is waited for or under way: the mark turns.
    void setWorking (bool working);
    bool isWorking() const { return working; }

    // A switch was flipped; the settings already hold its new state.
    std::function<void()> onLiveChanged, onPreviewChanged, onMetronomeChanged, onAccompanimentChanged;

    // The song has an accompaniment to hear: its controls are usable.
    void setHasAccompaniment (bool has);

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::ToggleButton live, preview, metronome, accompaniment;
    juce::Slider accompanimentLevel { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

private:
    void timerCallback() override;
    juce::Rectangle<float> markArea() const;

    Settings& settings;
    bool working = false;
    float angle = 0.0f;
};
