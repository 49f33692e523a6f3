#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Frame measures for the renderer's tests, written plainly so they cannot share a mistake
// with the renderer: the energy of a 10 ms frame in a frequency band (a direct DFT of
// the Hann-windowed frame) and its RMS.
namespace FrameMeasures
{
inline constexpr double frameSeconds = 0.01;

inline double bandEnergy (const juce::AudioBuffer<float>& audio, double sampleRate, double centre, double lowHz, double highHz)
{
    const auto length = (int) (frameSeconds * sampleRate);
    const auto start = (int) std::lround (centre * sampleRate) - length / 2;

    if (start < 0 || start + length > audio.getNumSamples())
        return 0.0;

    const auto* x = audio.getReadPointer (0, start);
    const auto binHz = sampleRate / length;
    double energy = 0.0;

    for (auto bin = (int) std::ceil (lowHz / binHz); bin * binHz <= highHz; ++bin)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (length - 1));
            const auto phase = 2.0 * juce::MathConstants<double>::pi * bin * i / length;
            re += w * x[i] * std::cos (phase);
            im -= w * x[i] * std::sin (phase);
        }

        energy += re * re + im * im;
    }

    return energy;
}

inline double rms (const juce::AudioBuffer<float>& audio, double sampleRate, double centre)
{
    const auto length = (int) (frameSeconds * sampleRate);
    const auto start = (int) std::lround (centre * sampleRate) - length / 2;

    if (start < 0 || start + length > audio.getNumSamples())
        return 0.0;

    return audio.getRMSLevel (0, start, length);
}
} // namespace FrameMeasures
