#pragma once

#include "AccompanimentPlayer.h"
#include "BackingTrack.h"
#include "Metronome.h"
#include "NotePreview.h"

#include <juce_audio_devices/juce_audio_devices.h>

// What the output device plays: the vocal from the player's transport, the accompaniment
// and the metronome's clicks in step with it, and the pitches sounded while composing.
class PlaybackMix : public juce::AudioSource
{
public:
    explicit PlaybackMix (juce::AudioTransportSource& vocal);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    NotePreview preview;
    Metronome metronome;
    AccompanimentPlayer accompaniment;
    BackingTrack backing;

private:
    juce::AudioTransportSource& vocal;
};
