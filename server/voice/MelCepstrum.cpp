#include "MelCepstrum.h"

#include "RealFft.h"

#include <cmath>
#include <complex>
#include <mutex>

extern "C"
{
#include <SPTK.h>
}

namespace
{
constexpr double pi = 3.141592653589793;

// The all-pass warp of the frequency axis: radians to warped radians.
double warped (double omega) { return omega + 2.0 * std::atan (MelCepstrum::alpha * std::sin (omega) / (1.0 - MelCepstrum::alpha * std::cos (omega))); }
} // namespace

void MelCepstrum::fromLogAmplitude (const float* logAmplitude, int bins, float* out)
{
    const auto fftSize = 2 * (bins - 1);
    const RealFft fft (fftSize);
    RealFft::Buffer<std::complex<float>> spectrum ((size_t) bins);
    RealFft::Buffer<float> cepstrum ((size_t) fftSize);

    for (int k = 0; k < bins; ++k)
        spectrum[(size_t) k] = { logAmplitude[k], 0.0f };

    fft.inverse (spectrum.data(), cepstrum.data());

    // SPTK's cepstrum is the causal one of a minimum-phase filter: c(0), then twice the real
    // cepstrum's values.
    const auto length = fftSize / 2;
    std::vector<double> linear ((size_t) length), mel ((size_t) size);
    linear[0] = cepstrum[0];

    for (int n = 1; n < length; ++n)
        linear[(size_t) n] = 2.0 * cepstrum[(size_t) n];

    // freqt keeps its working memory in statics.
    static std::mutex sptk;
    {
        const std::lock_guard<std::mutex> hold (sptk);
        freqt (linear.data(), length - 1, mel.data(), order, alpha);
    }

    for (int m = 0; m < size; ++m)
        out[m] = (float) mel[(size_t) m];
}

MelCepstrum::Decoder::Decoder (int binCount)
    : bins (binCount)
    , cosines ((size_t) (size * binCount))
{
    // The series written out over a table rather than through freqt and an FFT per frame:
    // one pass of multiply-adds the compiler vectorises, on the synthesis threads, where
    // SPTK's statics could not run at once.
    for (int k = 0; k < bins; ++k)
    {
        const auto w = warped (pi * k / (bins - 1));

        for (int m = 0; m < size; ++m)
            cosines[(size_t) (m * bins + k)] = (float) std::cos (m * w);
    }
}

void MelCepstrum::Decoder::decode (const float* cepstrum, float* logAmplitude) const
{
    for (int k = 0; k < bins; ++k)
        logAmplitude[k] = cepstrum[0];

    for (int m = 1; m < size; ++m)
    {
        const auto c = cepstrum[m];
        const auto* row = cosines.data() + (size_t) (m * bins);

        for (int k = 0; k < bins; ++k)
            logAmplitude[k] += c * row[k];
    }
}
