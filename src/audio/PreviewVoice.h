#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A soft, piano-like tone for hearing a pitch while composing: a few harmonics struck
// at once and dying away, the upper ones sooner, cut short with a gentle release after
// `heldSeconds` whether or not the key is let go.
class PreviewVoice : public juce::SynthesiserVoice
{
public:
    static constexpr double heldSeconds = 0.3;
    static constexpr double releaseSeconds = 0.08;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;

private:
    static constexpr int harmonics = 6;
    double phase = 0.0, step = 0.0, level = 0.0;
    juce::int64 played = 0, length = 0, releaseLength = 0;
    double decay[harmonics] {};
    double amplitude[harmonics] {};
};
