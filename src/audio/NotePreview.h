#pragma once

#include <atomic>
#include <juce_audio_devices/juce_audio_devices.h>

// Sounds pitches for a moment, as notes are drawn or keys pressed: asked from the message
// thread, heard on the audio thread through the framework's synthesiser, several at once.
class NotePreview : public juce::AudioSource
{
public:
    NotePreview();

    // Any thread. Heard within a block of the device.
    void play (int pitch);

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}

    // Adds the sounding pitches to what the block holds.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    juce::Synthesiser synth;
    juce::MidiMessageCollector incoming;
    juce::MidiBuffer block;
    std::atomic<bool> prepared { false };
};
