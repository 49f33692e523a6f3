/*
 * Mixes the rendered vocal WAV with what plays beside it and writes one stereo 24-bit WAV. The
 * vocal is read whole first, because its sample rate and length decide both how the accompaniment
 * is made and how long the mix runs. What plays beside it is either a backing track read at that
 * rate or the accompaniment parts rendered for the vocal's length. The result goes to a hidden
 * ".part" file beside the target and is renamed over the target only once every sample is written.
 */
#include "MixExport.h"

#include "audio/AccompanimentPlayer.h"
#include "audio/BackingTrack.h"

juce::Result MixExport::write (const Sources& sources, const juce::File& target)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (sources.vocal.createInputStream().release(), true));

    if (reader == nullptr)
        return juce::Result::fail ("the vocal " + sources.vocal.getFullPathName() + " cannot be read");

    const auto rate = reader->sampleRate;
    // The whole vocal is held in memory; it may have one channel or two, and the loop below copes
    // with either.
    juce::AudioBuffer<float> vocal ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&vocal, 0, vocal.getNumSamples(), 0, true, true);

    juce::String failure;
    // `failure` is only filled by the backing-track read, so the check below never fires for
    // rendered parts. The render length is in seconds: 441000 samples at 44100 Hz gives 10.0.
    const auto beside = sources.backingTrack.isNotEmpty() ? BackingTrack::read (sources.backingTrack, rate, failure)
                                                          : AccompanimentPlayer::renderWhole (sources.parts, sources.header, rate, vocal.getNumSamples() / rate);

    if (failure.isNotEmpty())
        return juce::Result::fail ("the backing track cannot be read: " + failure);

    // The mix is as long as the longer of the two, so a backing track that outlasts the vocal
    // plays to its end.
    juce::AudioBuffer<float> mix (2, juce::jmax (vocal.getNumSamples(), beside.getNumSamples()));
    mix.clear();

    for (int c = 0; c < 2; ++c)
    {
        // A mono source feeds both outputs: for c = 1, jmin (1, 0) picks channel 0. Stereo goes
        // channel to channel. The vocal is added at unit gain and the accompaniment at `level`.
        mix.addFrom (c, 0, vocal, juce::jmin (c, vocal.getNumChannels() - 1), 0, vocal.getNumSamples());

        // A render with no channels adds nothing and leaves the vocal alone.
        if (beside.getNumChannels() > 0)
            mix.addFrom (c, 0, beside, juce::jmin (c, beside.getNumChannels() - 1), 0, beside.getNumSamples(), sources.level);
    }

    // A mix that would clip is brought down as a whole, the balance kept.
    if (const auto peak = mix.getMagnitude (0, mix.getNumSamples()); peak > 0.99f)
        mix.applyGain (0.99f / peak);

    // For "song.wav" this is ".song.wav.part" in the same folder.
    const auto part = target.getSiblingFile ("." + target.getFileName() + ".part");
    {
        auto stream = std::make_unique<juce::FileOutputStream> (part);

        // Truncating empties any part file left behind by an earlier run.
        if (stream->failedToOpen() || ! stream->truncate().wasOk())
            return juce::Result::fail ("cannot write " + target.getFullPathName());

        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail ("cannot write " + target.getFullPathName());

        // The stream is released only after the writer exists. Until then the unique_ptr still
        // owns it and frees it on the early return.
        stream.release(); // the writer owns it now
        const auto written = writer->writeFromAudioSampleBuffer (mix, 0, mix.getNumSamples());
        // Destroying the writer finishes the WAV header and closes the file before the result is
        // checked and the file moved.
        writer = nullptr;

        if (! written)
        {
            part.deleteFile();
            return juce::Result::fail ("cannot write " + target.getFullPathName());
        }
    }

    // JUCE's moveFileTo deletes an existing target first, so an earlier export of the same name is
    // replaced.
    if (! part.moveFileTo (target))
    {
        part.deleteFile();
        return juce::Result::fail ("cannot write " + target.getFullPathName());
    }

    return juce::Result::ok();
}
