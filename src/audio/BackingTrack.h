#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

// An audio file (WAV, FLAC, Ogg Vorbis) played from the song's start in step with the
// vocal. It is read with libsndfile and brought to the output's rate with libsoxr off the
// message and audio threads; until it is ready nothing sounds.
class BackingTrack : private juce::Thread
{
public:
    BackingTrack();
    ~BackingTrack() override;

    // The files it takes, by extension.
    static bool canPlay (const juce::File& file);

    // Message thread. The file played from now on; an empty path plays nothing.
    void setFile (const juce::String& path);

    // The output's rate: the file is read again for it when it changes.
    void prepare (double sampleRate);

    // Read and ready at the output's rate.
    bool isReady() const;

    // The whole file in stereo at `sampleRate`; empty, with `failure` saying why, when it
    // cannot be read. Any thread but the audio thread.
    static juce::AudioBuffer<float> read (const juce::String& file, double sampleRate, juce::String& failure);

    // Why the file last set could not be read; empty when it could.
    juce::String problem() const;

    std::atomic<float> volume { 0.7f };
    std::atomic<bool> muted { false };

    // Audio thread. Adds the file's audio at `startSeconds` into the song while playing.
    void addTo (const juce::AudioSourceChannelInfo& info, double startSeconds, bool playing);

    // Told on the message thread when a file has been read, or could not be.
    std::function<void()> onLoaded;

private:
    void run() override;

    mutable juce::SpinLock lock;
    std::unique_ptr<juce::AudioBuffer<float>> audio, retired; // guarded by `lock`
    double audioRate = 0.0; // guarded by `lock`

    juce::CriticalSection requestLock;
    juce::String path, failure; // guarded by `requestLock`
    std::atomic<double> rate { 0.0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (BackingTrack)
    JUCE_DECLARE_NON_COPYABLE (BackingTrack)
};
