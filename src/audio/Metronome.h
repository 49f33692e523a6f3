#pragma once

#include "score/vocalMetadata.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Clicks the beats of the song while it plays, the first beat of each bar louder and
// higher, at the times the tempo map gives them.
class Metronome
{
public:
    struct Click
    {
        double seconds = 0.0;
        bool accent = false;
    };

    static constexpr double clickSeconds = 0.03;

    // Every beat of the song's bars, in the meter and tempo in force where it falls.
    static std::vector<Click> clicksOf (const vocalMetadata& header);

    // Message thread. The beats heard from now on.
    void setClicks (std::vector<Click> clicks);

    std::atomic<bool> enabled { false };

    void prepare (double sampleRate);

    // Audio thread. Adds the clicks falling in the block, which starts `startSeconds`
    // into the song; a click begun in the block before goes on.
    void addTo (const juce::AudioSourceChannelInfo& info, double startSeconds);

private:
    juce::SpinLock lock;
    std::vector<Click> beats; // guarded by `lock`
    double rate = 44100.0;

    // The click sounding, and how far into it.
    int sounded = -1;
    bool soundedAccent = false;
    double lastEnd = -1.0;
};
