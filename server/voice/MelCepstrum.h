#pragma once

#include <vector>

// A spectral envelope kept as a mel-cepstrum: the cosine series of its log amplitude over
// a warped frequency axis (an all-pass warp of factor `alpha`, which at 44.1 kHz follows
// the ear's mel scale), a few dozen numbers a frame where the envelope has a thousand.
class MelCepstrum
{
public:
    static constexpr int order = 59;
    static constexpr int size = order + 1;
    static constexpr double alpha = 0.55;

    // The mel-cepstrum of a log amplitude envelope (natural log) at `bins` = fftSize / 2 + 1
    // frequencies k * rate / fftSize, through SPTK's freqt. `out` receives size() values.
    static void fromLogAmplitude (const float* logAmplitude, int bins, float* out);

    // The log amplitude at `bins` frequencies back from it.
    class Decoder
    {
    public:
        explicit Decoder (int bins);
        void decode (const float* cepstrum, float* logAmplitude) const;

    private:
        int bins;
        std::vector<float> cosines; // cos (m * warped (k)), m by m
    };
};
