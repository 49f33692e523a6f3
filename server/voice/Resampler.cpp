/*
 * Converts a mono float buffer from one rate to another in a single libsoxr call, returning the
 * count of samples that matches the input's duration, or an empty vector when libsoxr reports an
 * error.
 */
#include "Resampler.h"

#include <soxr.h>

#include <cmath>

std::vector<float> Resampler::convert (const std::vector<float>& input, double from, double to)
{
    std::vector<float> output ((size_t) std::llround ((double) input.size() * to / from));

    if (input.empty() || output.empty())
        return output;

    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    size_t done = 0;

    if (soxr_oneshot (from, to, 1, input.data(), input.size(), nullptr, output.data(), output.size(), &done, nullptr, &quality, nullptr) != nullptr)
        return {};

    output.resize (done);
    // Pads with silence up to the duration's count when libsoxr delivers fewer, e.g. 1000 samples
    // from 48000 to 44100 Hz always give 919 (918.75 rounded).
    output.resize ((size_t) std::llround ((double) input.size() * to / from), 0.0f);
    return output;
}
