/*
 * Mixes the source that swapTo installs with the one it replaced, ramping the old one down
 * linearly over a fade counted in samples at the prepared rate. Every method that touches the two
 * source pointers or the fade counters holds the same critical section, so a swap from the message
 * thread and a block on the audio thread never interleave. After each block, swap, jump or loop
 * change, publish copies the current source's position, length and looping into atomics, which the
 * const getters return without locking.
 */
#include "CrossfadeSource.h"

#include <algorithm>

void CrossfadeSource::swapTo (juce::PositionableAudioSource* next, bool fade)
{
    const juce::ScopedLock sl (lock);

    // The new source is moved to the old one's read position so playback goes on from the same
    // sample; with no old source, `next` keeps its own position.
    if (next != nullptr && current != nullptr)
        next->setNextReadPosition (current->getNextReadPosition());

    outgoing = fade && current != nullptr && next != nullptr ? current : nullptr;
    // The fade length is fadeSeconds at the prepared rate, rounded: at 44100 Hz, 0.02 s gives 882
    // samples. Before prepareToPlay the rate is 0 and the length falls to 1.
    fadeLength = rate > 0.0 ? juce::jmax (1, juce::roundToInt (fadeSeconds * rate)) : 1;
    // With no outgoing source (no fade asked, or either side null) there is nothing to fade.
    fadeLeft = outgoing != nullptr ? fadeLength : 0;
    current = next;
    publish();
}

void CrossfadeSource::publish()
{
    position = current != nullptr ? current->getNextReadPosition() : 0;
    length = current != nullptr ? current->getTotalLength() : 0;
    looping = current != nullptr && current->isLooping();
}

void CrossfadeSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (lock);
    rate = sampleRate;
    blockSize = samplesPerBlockExpected;
    // Two channels and at least one sample; on a wider output only the first two channels are
    // faded.
    fadeBuffer.setSize (2, juce::jmax (1, samplesPerBlockExpected));

    for (auto* source : { current, outgoing })
        if (source != nullptr)
            source->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void CrossfadeSource::releaseResources()
{
    const juce::ScopedLock sl (lock);

    for (auto* source : { current, outgoing })
        if (source != nullptr)
            source->releaseResources();
}

void CrossfadeSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    if (current == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    current->getNextAudioBlock (info);
    // Published as soon as the current source has rendered, so readers of the position see the end
    // of this block.
    publish();

    if (outgoing == nullptr || fadeLeft <= 0)
        return;

    const auto channels = juce::jmin (info.buffer->getNumChannels(), fadeBuffer.getNumChannels());

    // A block bigger than prepared is faded in pieces the buffer holds; the old source is
    // read only while it is still heard.
    for (int done = 0; done < info.numSamples && fadeLeft > 0;)
    {
        const auto count = std::min ({ info.numSamples - done, fadeBuffer.getNumSamples(), fadeLeft });
        juce::AudioSourceChannelInfo old (&fadeBuffer, 0, count);
        outgoing->getNextAudioBlock (old);

        // The old source's weight is fadeLeft / fadeLength, counting down: with a length of 882,
        // the first faded sample takes the old audio whole and the last takes 1/882 of it.
        for (int i = 0; i < count; ++i, --fadeLeft)
        {
            // Linear: the two renders are mostly the same voice in phase, so the sum holds its level.
            const auto out = (float) fadeLeft / (float) fadeLength;

            for (int c = 0; c < channels; ++c)
            {
                auto* sample = info.buffer->getWritePointer (c, info.startSample + done + i);
                *sample = *sample * (1.0f - out) + fadeBuffer.getSample (c, i) * out;
            }
        }

        done += count;
    }

    // Once the fade has run out, the old source is dropped and never read again.
    if (fadeLeft <= 0)
        outgoing = nullptr;
}

void CrossfadeSource::setNextReadPosition (juce::int64 newPosition)
{
    const juce::ScopedLock sl (lock);

    // A jump ends any fade: the old audio is not heard at the new place.
    outgoing = nullptr;
    fadeLeft = 0;

    if (current != nullptr)
        current->setNextReadPosition (newPosition);

    publish();
}

// These getters return what publish last stored, without the lock, so they never wait for a block
// in progress.
juce::int64 CrossfadeSource::getNextReadPosition() const { return position; }

juce::int64 CrossfadeSource::getTotalLength() const { return length; }

bool CrossfadeSource::isLooping() const { return looping; }

void CrossfadeSource::setLooping (bool shouldLoop)
{
    const juce::ScopedLock sl (lock);

    if (current != nullptr)
        current->setLooping (shouldLoop);

    publish();
}
