#pragma once

#include "CrossfadeSource.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Plays the rendered vocal: play/pause, stop and play-again buttons over an audio
// transport, which the main view's audio source player pulls on the device thread.
class WavPlayer : public juce::Component
    , public juce::Timer
{
public:
    static constexpr juce::uint32 iconColour = 0xff68635f;
    static constexpr juce::uint32 hoverColour = 0xffc0bcb7;

    WavPlayer();
    ~WavPlayer() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // Rewinds to the start position when the audio has played to its end.
    void timerCallback() override;

    // Takes ownership of an opened reader and plays from it from now on, from its start,
    // stopped.
    void setReader (juce::AudioFormatReader* reader);

    // Takes ownership of a reader of a newer render of the same song and goes on from the
    // same place in it: playing on through a short crossfade, or paused or stopped where
    // it was.
    void swapReader (juce::AudioFormatReader* reader);

    // Stops and lets go of the WAV: nothing to play until the next setReader().
    void clear();

    // Where playback starts from now on, in seconds; forgets a paused position.
    void moveTo (double seconds);

    void setButtonsEnabled (bool enabled);

    juce::AudioTransportSource transportSource;
    std::function<void()> onStop;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    CrossfadeSource crossfade;

    juce::DrawableButton playOrPause { "playOrPause", juce::DrawableButton::ImageStretched };
    juce::DrawableButton stop { "stop", juce::DrawableButton::ImageStretched };
    juce::DrawableButton redo { "redo", juce::DrawableButton::ImageStretched };

    double startPosition = 0.0;
    double pausedPosition = 0.0;

private:
    // The source a swap replaced, heard until its fade ends; freed at the next swap.
    std::unique_ptr<juce::AudioFormatReaderSource> outgoingSource;

    void playOrPauseClicked();
    void stopClicked();
    void redoClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavPlayer)
};
