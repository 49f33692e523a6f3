/*
 * Decodes an MPEG audio file through one libmpg123 handle into mono floats. The library is
 * initialised once per process, the file is opened, its format is read and then pinned to 32-bit
 * float at that rate and channel count, and blocks are read and averaged across channels until the
 * stream ends. Any failure leaves the samples empty, fills `error` and reports a sample rate of 0.
 */
#include "Mp3Decoder.h"

#include <mpg123.h>

#include <memory>
#include <mutex>

Mp3Decoder::Audio Mp3Decoder::decode (const std::string& path, std::string& error)
{
    // Needed once per process before the first handle on libmpg123 before 1.27; harmless after.
    static std::once_flag initialised;
    std::call_once (initialised, [] { mpg123_init(); });

    int status = MPG123_OK;
    // The unique_ptr frees the handle with mpg123_delete on every return path, but mpg123_close is
    // still called by hand once the file is open.
    std::unique_ptr<mpg123_handle, decltype (&mpg123_delete)> handle (mpg123_new (nullptr, &status), &mpg123_delete);
    Audio audio;

    if (handle == nullptr)
    {
        error = "libmpg123 could not start: " + std::string (mpg123_plain_strerror (status));
        return audio;
    }

    // Floats at the file's own rate, as many channels as it has.
    mpg123_param (handle.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0.0);

    if (mpg123_open (handle.get(), path.c_str()) != MPG123_OK)
    {
        error = "cannot open " + path + ": " + mpg123_strerror (handle.get());
        return audio;
    }

    long rate = 0;
    int channels = 0, encoding = 0;

    if (mpg123_getformat (handle.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 || encoding != MPG123_ENC_FLOAT_32)
    {
        error = "cannot read the format of " + path;
        mpg123_close (handle.get());
        return audio;
    }

    // The format is fixed from here on.
    mpg123_format_none (handle.get());
    mpg123_format (handle.get(), rate, channels, MPG123_ENC_FLOAT_32);

    std::vector<float> block (8192);

    for (;;)
    {
        size_t bytes = 0;
        status = mpg123_read (handle.get(), block.data(), block.size() * sizeof (float), &bytes);
        // Bytes become whole interleaved frames: with 2 channels, 8192 bytes are 2048 floats, or
        // 1024 frames, each averaged into one sample.
        const auto frames = bytes / sizeof (float) / (size_t) channels;

        for (size_t f = 0; f < frames; ++f)
        {
            auto sum = 0.0f;

            for (int c = 0; c < channels; ++c)
                sum += block[f * (size_t) channels + (size_t) c];

            audio.samples.push_back (sum / (float) channels);
        }

        if (status == MPG123_DONE)
            break;

        // A new-format notice is passed over because the format was pinned above; any other status
        // drops everything decoded so far.
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
        {
            error = "cannot decode " + path + ": " + mpg123_strerror (handle.get());
            audio.samples.clear();
            break;
        }
    }

    mpg123_close (handle.get());

    if (audio.samples.empty() && error.empty())
        error = path + " holds no sound";

    audio.sampleRate = audio.samples.empty() ? 0.0 : (double) rate;
    return audio;
}
