#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// Plays one source, and when handed another while playing, carries on from the same
// sample in the new one while the old one fades out, so a fresh render replaces the
// audio mid-phrase without a click or a jump. Owns nothing: the caller keeps both
// sources alive until the next swap. The play head and the player ask where it is many
// times a second: they read what the last block left, and never wait for a block.
class CrossfadeSource : public juce::PositionableAudioSource
{
public:
    // Long enough to hide a step in the waveform, short enough not to be heard as two voices.
    static constexpr double fadeSeconds = 0.02;

    // `next` takes over at the position playing now; with `fade`, the one it replaces
    // fades out over fadeSeconds. `next` must already be prepared when this one is.
    void swapTo (juce::PositionableAudioSource* next, bool fade);

    // The sample rate and block size this was last prepared with; 0 before.
    double preparedRate() const { return rate; }
    int preparedBlockSize() const { return blockSize; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 position) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

private:
    // What the positions and length read now, after a block, a swap or a jump.
    void publish();

    juce::CriticalSection lock;
    std::atomic<juce::int64> position { 0 }, length { 0 };
    std::atomic<bool> looping { false };
    juce::PositionableAudioSource* current = nullptr;
    juce::PositionableAudioSource* outgoing = nullptr;
    int fadeLength = 0, fadeLeft = 0;
    juce::AudioBuffer<float> fadeBuffer;
    double rate = 0.0;
    int blockSize = 0;
};
