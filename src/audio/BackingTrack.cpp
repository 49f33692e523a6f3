/*
 * Loads a backing audio file in the background and mixes it into the output blocks while playing.
 * The file is decoded with libsndfile and resampled with libsoxr to the output's rate. setFile and
 * prepare record the wanted path and rate and restart the loader. run reads outside every lock,
 * then swaps the new buffer in under a spin lock that the audio thread only tries. The requestLock
 * guards path and failure for the message thread, and onLoaded is posted back after a load whose
 * path is still wanted.
 */
#include "BackingTrack.h"

#include "score/Diagnostics.h"

#include <sndfile.h>
#include <soxr.h>

namespace
{
// The whole file as interleaved float frames, and its rate and channels; empty on failure.
struct Decoded
{
    // Interleaved: channel c of frame f is at f * channels + c.
    std::vector<float> frames;
    int channels = 0;
    double rate = 0.0;
    juce::String failure;
};

Decoded decode (const juce::String& path)
{
    Decoded out;
    SF_INFO info {};
    auto* file = sf_open (path.toRawUTF8(), SFM_READ, &info);

    if (file == nullptr)
    {
        // With no file handle, libsndfile reports the error of the last failed open.
        out.failure = sf_strerror (nullptr);
        return out;
    }

    // An hour of stereo at 48 kHz is the most that is read; more is refused, not cut.
    if (info.channels <= 0 || info.frames <= 0 || info.frames > (sf_count_t) 48000 * 3600)
    {
        out.failure = "no playable audio";
        sf_close (file);
        return out;
    }

    out.channels = info.channels;
    out.rate = info.samplerate;
    out.frames.resize ((size_t) info.frames * (size_t) info.channels);
    const auto read = sf_readf_float (file, out.frames.data(), info.frames);
    // A short read keeps only the frames actually read.
    out.frames.resize ((size_t) read * (size_t) info.channels);
    sf_close (file);
    return out;
}
} // namespace

BackingTrack::BackingTrack()
    : juce::Thread ("Backing track loader")
{
    // Made here, on the message thread, so the loader only ever copies it.
    juce::WeakReference<BackingTrack> { this };
}

// The loader is stopped before the master reference is cleared. A callback it posted but that has
// not yet run then finds its weak reference null and does nothing.
BackingTrack::~BackingTrack()
{
    stopThread (-1);
    masterReference.clear();
}

bool BackingTrack::canPlay (const juce::File& file) { return file.hasFileExtension (".wav;.wave;.flac;.ogg;.oga"); }

void BackingTrack::setFile (const juce::String& newPath)
{
    {
        const juce::ScopedLock hold (requestLock);

        // Asking for the same path again keeps both the loaded audio and any failure.
        if (newPath == path)
            return;

        path = newPath;
        failure = {};
    }

    {
        // Because old is declared before the lock, it is destroyed after the lock is let go, so
        // the buffer is freed outside it.
        std::unique_ptr<juce::AudioBuffer<float>> old;
        const juce::SpinLock::ScopedLockType hold (lock);
        old = std::move (audio);
        audioRate = 0.0;
    }

    // With no rate known yet, the loader is left for prepare to start.
    if (newPath.isNotEmpty() && rate.load() > 0.0)
    {
        stopThread (-1);
        startThread();
    }
}

void BackingTrack::prepare (double sampleRate)
{
    // exchange stores the new rate and returns the old one. The loader is restarted unless the
    // rate is unchanged and audio for it is in place.
    if (rate.exchange (sampleRate) == sampleRate && isReady())
        return;

    stopThread (-1);
    startThread();
}

bool BackingTrack::isReady() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    // Audio made for an earlier output rate counts as not ready, and addTo plays none of it.
    return audio != nullptr && audioRate == rate.load();
}

juce::String BackingTrack::problem() const
{
    const juce::ScopedLock hold (requestLock);
    return failure;
}

juce::AudioBuffer<float> BackingTrack::read (const juce::String& file, double outputRate, juce::String& failure)
{
    auto decoded = decode (file);
    juce::AudioBuffer<float> buffer;
    failure = decoded.failure;

    if (failure.isEmpty() && decoded.frames.empty())
        failure = "no playable audio";

    if (failure.isNotEmpty())
        return buffer;

    // Resampled with libsoxr, as the service's renderer is, rather than by hand.
    const auto inFrames = decoded.frames.size() / (size_t) decoded.channels;
    // For example, 44,100 frames at 44.1 kHz going to 48 kHz gives 48,000 frames; the buffer is
    // later cut to the count libsoxr wrote.
    const auto outFrames = (size_t) std::ceil ((double) inFrames * outputRate / decoded.rate);
    std::vector<float> resampled (outFrames * (size_t) decoded.channels);
    size_t done = 0;
    // Interleaved floats in and out: libsoxr's own default formats.
    if (const auto error = soxr_oneshot (decoded.rate, outputRate, (unsigned) decoded.channels, decoded.frames.data(), inFrames, nullptr, resampled.data(), outFrames, &done, nullptr, nullptr, nullptr))
    {
        failure = error;
        return buffer;
    }

    // Kept as two channels: mono is heard on both, more than two are folded to two.
    buffer.setSize (2, (int) done);
    buffer.clear();
    // Even channels go left and odd ones right, each divided by half the count rounded up. With 6
    // channels, each side gets the average of three. With 3, left gets (c0 + c2) / 2 and right
    // gets c1 / 2.
    const auto fold = decoded.channels > 2 ? (float) ((decoded.channels + 1) / 2) : 1.0f;

    for (size_t i = 0; i < done; ++i)
        for (int c = 0; c < decoded.channels; ++c)
            buffer.addSample (decoded.channels == 1 ? 0 : c % 2, (int) i, resampled[i * (size_t) decoded.channels + (size_t) c] / fold);

    // Mono was added to the left channel only, so here it is copied to the right.
    if (decoded.channels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, (int) done);

    return buffer;
}

void BackingTrack::run()
{
    juce::String file;
    {
        const juce::ScopedLock hold (requestLock);
        file = path;
    }

    const auto outputRate = rate.load();

    if (file.isEmpty() || outputRate <= 0.0)
        return;

    juce::String problemFound;
    // Decoding runs with no lock held, so neither setFile nor the audio thread waits on it.
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (read (file, outputRate, problemFound));

    if (threadShouldExit())
        return;

    {
        const juce::ScopedLock hold (requestLock);

        // Another file was asked for meanwhile: this one is not wanted.
        if (file != path)
            return;

        // The result is stored even when empty, which clears an earlier failure.
        failure = problemFound;
    }

    if (problemFound.isNotEmpty())
        Diagnostics::write ("[BackingTrack] cannot read " + file + ": " + problemFound);
    else
    {
        // As in setFile, the buffer replaced two loads ago is freed once the lock is let go, while
        // the one replaced last stays in retired.
        std::unique_ptr<juce::AudioBuffer<float>> old;
        const juce::SpinLock::ScopedLockType hold (lock);
        old = std::move (retired);
        retired = std::move (audio);
        audio = std::move (buffer);
        audioRate = outputRate;
    }

    // Posted after a failure too, but not when the path changed or the thread was told to exit.
    juce::MessageManager::callAsync ([this, self = juce::WeakReference<BackingTrack> (this)] {
        if (self != nullptr && onLoaded)
            onLoaded();
    });
}

void BackingTrack::addTo (const juce::AudioSourceChannelInfo& info, double startSeconds, bool playing)
{
    if (! playing || muted.load())
        return;

    const juce::SpinLock::ScopedTryLockType hold (lock);

    if (! hold.isLocked() || audio == nullptr || audioRate != rate.load())
        return;

    // This is the block's first frame in the buffer: 1.5 s at 48 kHz is frame 72,000. Frames
    // before 0 are skipped, and the loop stops at the buffer's end.
    const auto from = (juce::int64) std::llround (startSeconds * audioRate);
    const auto gain = volume.load();

    for (int i = 0; i < info.numSamples; ++i)
    {
        const auto at = from + i;

        if (at < 0)
            continue;

        if (at >= audio->getNumSamples())
            break;

        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->addSample (c, info.startSample + i, audio->getSample (juce::jmin (c, 1), (int) at) * gain);
    }
}
