#include "WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
void putLittleEndian (char*& at, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *at++ = (char) ((value >> (8 * i)) & 0xff);
}

// Samples beyond full scale are clipped, not wrapped round.
void toPcm16 (const float* samples, int count, juce::int16* out)
{
    static_assert (! juce::ByteOrder::isBigEndian(), "WAV samples are little-endian");

    for (int i = 0; i < count; ++i)
        out[i] = (juce::int16) std::lrint (std::clamp (samples[i] * 32768.0f, -32768.0f, 32767.0f));
}
} // namespace

// Written here rather than through the framework's WAV writer: that one converts each sample
// to 32 bits and then to 16, one at a time, which took 16 ms of the 20 ms between a
// re-rendered song and its file (64 bars). This is one vectorised pass.
void WavFile::header (const juce::AudioBuffer<float>& vocal, double sampleRate, char* at)
{
    const auto dataBytes = (juce::uint32) (2 * vocal.getNumSamples());
    const auto rate = (juce::uint32) std::lround (sampleRate);

    std::memcpy (at, "RIFF", 4);
    at += 4;
    putLittleEndian (at, 36 + dataBytes, 4);
    std::memcpy (at, "WAVEfmt ", 8);
    at += 8;
    putLittleEndian (at, 16, 4); // the format chunk's size
    putLittleEndian (at, 1, 2); // PCM
    putLittleEndian (at, 1, 2); // one channel
    putLittleEndian (at, rate, 4);
    putLittleEndian (at, rate * 2, 4); // bytes a second
    putLittleEndian (at, 2, 2); // bytes a frame
    putLittleEndian (at, 16, 2); // bits a sample
    std::memcpy (at, "data", 4);
    at += 4;
    putLittleEndian (at, dataBytes, 4);
}

juce::MemoryBlock WavFile::encode (const juce::AudioBuffer<float>& vocal, double sampleRate)
{
    juce::MemoryBlock bytes ((size_t) bytesOf (vocal), false);
    auto* at = static_cast<char*> (bytes.getData());
    header (vocal, sampleRate, at);

    if (vocal.getNumSamples() > 0)
        toPcm16 (vocal.getReadPointer (0), vocal.getNumSamples(), reinterpret_cast<juce::int16*> (at + headerBytes));

    return bytes;
}

namespace
{
// Converted and written a slice at a time: one write of a whole song's 11 MB took several
// times as long here as slices, and no copy of the whole file is held.
bool writeAll (const juce::AudioBuffer<float>& vocal, double sampleRate, const juce::File& file)
{
    std::unique_ptr<std::FILE, decltype (&std::fclose)> out (std::fopen (file.getFullPathName().toRawUTF8(), "wb"), &std::fclose);

    if (out == nullptr)
        return false;

    std::array<char, WavFile::headerBytes> head {};
    WavFile::header (vocal, sampleRate, head.data());
    auto written = std::fwrite (head.data(), 1, head.size(), out.get()) == head.size();
    std::array<juce::int16, 32768> slice {};
    const auto count = vocal.getNumSamples();

    for (int from = 0; written && from < count; from += (int) slice.size())
    {
        const auto length = std::min ((int) slice.size(), count - from);
        toPcm16 (vocal.getReadPointer (0, from), length, slice.data());
        written = std::fwrite (slice.data(), 2, (size_t) length, out.get()) == (size_t) length;
    }

    // A full disk can show only when the file is closed.
    return written && std::fclose (out.release()) == 0;
}
} // namespace

juce::String WavFile::write (const juce::AudioBuffer<float>& vocal, double sampleRate, const juce::File& target, const juce::File& temporary)
{
    // One rename, which fails at once when it cannot be done.
    if (! writeAll (vocal, sampleRate, temporary) || std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return "cannot write " + target.getFullPathName();
    }

    return {};
}

juce::String WavFile::writeInPlace (const juce::AudioBuffer<float>& vocal, double sampleRate, const juce::File& target)
{
    if (! writeAll (vocal, sampleRate, target))
        return "cannot write " + target.getFullPathName();

    return {};
}
