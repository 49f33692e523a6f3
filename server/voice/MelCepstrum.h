#pragma once

#include <vector>

// A spectral envelope kept as a mel-cepstrum: the cosine series of its log amplitude over
// a warped frequency axis (an all-pass warp of factor `alpha`, the ear's mel scale at
// 44.1 kHz), a hundred numbers a frame where the envelope has a thousand. The order is
// higher than speech coders use: the recordings' detail above 5 kHz is kept within about
// 3 dB (with 60 terms, 7 dB).
class MelCepstrum
{
public:
    static constexpr int order = 99;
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
