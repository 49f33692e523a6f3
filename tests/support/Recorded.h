#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

// What a rendered WAV holds and what was heard, as plain samples to compare.
namespace Recorded
{
// The first channel of a WAV file; empty when it cannot be read.
inline std::vector<float> samplesOf (const juce::File& wav)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (wav.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// The RMS of `count` samples from `from`, those past the end counted as silence.
inline double rms (const std::vector<float>& samples, size_t from, size_t count)
{
    double sum = 0.0;

    for (size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];

    return std::sqrt (sum / (double) std::max ((size_t) 1, count));
}
} // namespace Recorded
