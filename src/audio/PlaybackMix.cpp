/*
 * Builds each output block by letting the vocal transport write the block, then adding the
 * accompaniment, backing track, metronome and preview on top, each keyed to the song time the
 * transport gave before rendering.
 */
#include "PlaybackMix.h"

PlaybackMix::PlaybackMix (juce::AudioTransportSource& v)
    : vocal (v)
{
}

void PlaybackMix::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    vocal.prepareToPlay (samplesPerBlockExpected, sampleRate);
    preview.prepareToPlay (samplesPerBlockExpected, sampleRate);
    // Each part gets the device rate; the accompaniment also gets the block size.
    metronome.prepare (sampleRate);
    accompaniment.prepare (sampleRate, samplesPerBlockExpected);
    backing.prepare (sampleRate);
}

void PlaybackMix::releaseResources() { vocal.releaseResources(); }

void PlaybackMix::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Where the block starts in the song, read before the transport moves past it.
    const auto playing = vocal.isPlaying();
    const auto at = vocal.getCurrentPosition();

    // The transport writes the whole block, so it goes first and the rest add into what it wrote.
    vocal.getNextAudioBlock (info);
    accompaniment.addTo (info, at, playing);
    backing.addTo (info, at, playing);

    // Clicks only while the transport plays; the preview sounds either way.
    if (playing)
        metronome.addTo (info, at);

    preview.getNextAudioBlock (info);
}
