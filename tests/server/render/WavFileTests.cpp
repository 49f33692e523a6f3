#include "support/TemporaryFolder.h"
#include "WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;

// What a standard WAV reader makes of the bytes.
juce::AudioBuffer<float> readBack (std::unique_ptr<juce::InputStream> stream)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return {};

    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, false);
    return samples;
}

// Samples at full scale and past it (clipped, never wrapped round to the other sign), and
// a song long enough to be written in several slices, come back from the file as they
// were, in memory and on disk alike.
TEST (WavFile, ReadsBackAsWrittenWithLoudSamplesClipped)
{
    const struct
    {
        float written, read;
    } cases[] = { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { -0.5f, -0.5f }, { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.7f, 1.0f }, { -3.0f, -1.0f }, { 1.0e-5f, 0.0f } };

    const auto length = 100003; // past three whole slices
    juce::AudioBuffer<float> vocal (1, length);

    for (int i = 0; i < length; ++i)
        vocal.setSample (0, i, (float) std::sin (i * 0.01) * 0.9f);

    for (int i = 0; i < (int) std::size (cases); ++i)
        vocal.setSample (0, 70000 + i, cases[i].written);

    TemporaryFolder folder;
    const auto file = folder.get().getChildFile ("song.wav");
    ASSERT_EQ (WavFile::write (vocal, rate, file, folder.get().getChildFile ("song.part")), "");
    EXPECT_EQ (file.getSize(), WavFile::bytesOf (vocal));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto bytes = WavFile::encode (vocal, rate);
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == bytes);

    const auto read = readBack (std::make_unique<juce::MemoryInputStream> (bytes, false));
    ASSERT_EQ (read.getNumSamples(), length);
    const auto lsb = 1.0f / 32768.0f;

    for (int i = 0; i < (int) std::size (cases); ++i)
        EXPECT_NEAR (read.getSample (0, 70000 + i), cases[i].read, lsb) << "written " << cases[i].written;

    for (const auto i : { 0, 1, 32767, 32768, 65536, length - 1 })
        EXPECT_NEAR (read.getSample (0, i), vocal.getSample (0, i), lsb) << "sample " << i;
}

TEST (WavFile, AnEmptyVocalIsAValidFileWithNoSamples)
{
    juce::AudioBuffer<float> vocal (1, 0);
    const auto bytes = WavFile::encode (vocal, rate);
    EXPECT_EQ ((juce::int64) bytes.getSize(), WavFile::headerBytes);
    EXPECT_EQ (readBack (std::make_unique<juce::MemoryInputStream> (bytes, false)).getNumSamples(), 0);
}

TEST (WavFile, AFileThatCannotBeWrittenLeavesNothingAndTheEarlierFileAlone)
{
    TemporaryFolder folder;
    juce::AudioBuffer<float> vocal (1, 1000);
    vocal.clear();

    const auto nowhere = folder.get().getChildFile ("missing/song.wav");
    EXPECT_TRUE (WavFile::write (vocal, rate, nowhere, nowhere.getSiblingFile ("song.part")).startsWith ("cannot write"));

    // The temporary cannot be renamed over a folder: it is removed, and the folder stays.
    const auto folderInTheWay = folder.get().getChildFile ("song.wav");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    EXPECT_TRUE (WavFile::write (vocal, rate, folderInTheWay, folder.get().getChildFile ("song.part")).startsWith ("cannot write"));
    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_FALSE (folder.get().getChildFile ("song.part").exists());
}
} // namespace
