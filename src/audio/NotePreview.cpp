/*
 * Plays preview pitches through a juce::Synthesiser with eight PreviewVoice voices and one sound
 * that accepts every note and channel. play queues a note-on into a MidiMessageCollector; each
 * audio block takes the queued messages for its length and renders the voices into the buffer.
 */
#include "NotePreview.h"

#include "PreviewVoice.h"

namespace
{
struct AnyNote : public juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
} // namespace

NotePreview::NotePreview()
{
    // Enough voices for a fast run of nudges or a glissando down the keys.
    for (int i = 0; i < 8; ++i)
        synth.addVoice (new PreviewVoice());

    synth.addSound (new AnyNote());
}

void NotePreview::play (int pitch)
{
    // Before prepareToPlay the collector has no sample rate, so notes are dropped rather than
    // queued.
    if (! prepared)
        return;

    // The pitch is clamped to MIDI 0 to 127. No note-off follows: the voice ends by itself.
    auto on = juce::MidiMessage::noteOn (1, juce::jlimit (0, 127, pitch), 0.8f);
    // The collector places the note within the block from this time in seconds.
    on.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    incoming.addMessageToQueue (on);
}

void NotePreview::prepareToPlay (int, double sampleRate)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    incoming.reset (sampleRate);
    prepared = true;
}

void NotePreview::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    block.clear();
    incoming.removeNextBlockOfMessages (block, info.numSamples);
    synth.renderNextBlock (*info.buffer, block, info.startSample, info.numSamples);
}
