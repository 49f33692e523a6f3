#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// A rendered vocal as a 16-bit PCM mono WAV file.
class WavFile
{
public:
    // The size of the file.
    static juce::int64 bytesOf (const juce::AudioBuffer<float>& vocal) { return headerBytes + 2 * (juce::int64) vocal.getNumSamples(); }

    // The whole file in memory, for an output that cannot seek back.
    static juce::MemoryBlock encode (const juce::AudioBuffer<float>& vocal, double sampleRate);

    // Writes the file into `temporary`, renamed over `target` once complete. An empty
    // string, or why it could not be written (no file is left).
    static juce::String write (const juce::AudioBuffer<float>& vocal, double sampleRate, const juce::File& target, const juce::File& temporary);

    // Writes the file to `target` as it is, for a pipe or a device.
    static juce::String writeInPlace (const juce::AudioBuffer<float>& vocal, double sampleRate, const juce::File& target);

    static constexpr int headerBytes = 44;

    // The file's first `headerBytes` bytes.
    static void header (const juce::AudioBuffer<float>& vocal, double sampleRate, char* out);

private:
    WavFile() = delete;
};
