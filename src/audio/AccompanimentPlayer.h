#pragma once

#include "score/accompanimentPart.h"
#include "score/vocalMetadata.h"

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Plays the song's accompaniment in step with the vocal through FluidSynth and a General
// MIDI SoundFont from the system, each note starting at the very sample the tempo map
// puts it. The synthesiser is loaded off the message and audio threads once the output's
// rate is known; until then nothing sounds.
class AccompanimentPlayer : private juce::Thread
{
public:
    AccompanimentPlayer();
    ~AccompanimentPlayer() override;

    // The SoundFont used: the first of Debian's General MIDI sets that is installed, or
    // none (then nothing plays).
    static juce::File soundFont();

    // Message thread. What plays from now on, with the song's tempo map.
    void setParts (const juce::Array<accompanimentPart>& parts, const vocalMetadata& header);

    // Any thread. Level (0 to 1) and mute, as the controls set them.
    std::atomic<float> volume { 0.7f };
    std::atomic<bool> muted { false };

    // The output's rate: the synthesiser is (re)loaded for it in the background.
    void prepare (double sampleRate, int blockSize);

    // Loaded and ready to play.
    bool isReady() const;

    // The parts rendered whole, in stereo at `sampleRate`, from the song's start to
    // `seconds` (longer when a note rings on past it); empty when no SoundFont can be
    // loaded. Any thread but the audio thread: it loads a synthesiser of its own.
    static juce::AudioBuffer<float> renderWhole (const juce::Array<accompanimentPart>& parts, const vocalMetadata& header, double sampleRate, double seconds);

    // Audio thread. Adds the accompaniment of the block that starts `startSeconds` into
    // the song; stopped, notes are let go and only their release sounds.
    void addTo (const juce::AudioSourceChannelInfo& info, double startSeconds, bool playing);

private:
    struct Event
    {
        double seconds = 0.0;
        int channel = 0; // 0-15
        int pitch = 0;
        int velocity = 0; // 0 lets the note go

        bool operator== (const Event& other) const { return seconds == other.seconds && channel == other.channel && pitch == other.pitch && velocity == other.velocity; }
    };

    struct Engine;

    // Every note's start and end in seconds, in the order they are played, and each
    // channel's program.
    static std::vector<Event> eventsOf (const juce::Array<accompanimentPart>& parts, const vocalMetadata& header, int (&programs)[16]);

    void run() override;
    static void strike (Engine& on, const Event& e);
    void allNotesOff();
    void render (const juce::AudioSourceChannelInfo& info, int from, int count);

    // Guards the events, the programs and the engine between the threads.
    mutable juce::SpinLock lock;
    std::vector<Event> events;
    int programs[16] {};
    bool eventsChanged = false;
    std::unique_ptr<Engine> engine, retired;

    std::atomic<double> wantedRate { 0.0 };
    double rate = 0.0;
    int preparedBlock = 512;

    // The audio thread's place in the events.
    size_t next = 0;
    double lastEnd = -1.0;
    bool wasPlaying = false;
    int ringing = 0; // samples of release still to render after a stop
    static constexpr double releaseSeconds = 2.0;
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE (AccompanimentPlayer)
};
