#pragma once

#include <vector>

// Brings a recording to the voice's rate with libsoxr (its high quality setting), a
// resampler with the phase kept linear, so every sample keeps its time.
class Resampler
{
public:
    // `input` at `from` Hz, as many samples at `to` Hz as the same duration holds; empty
    // when the resampler fails.
    static std::vector<float> convert (const std::vector<float>& input, double from, double to);

private:
    Resampler() = delete;
};
