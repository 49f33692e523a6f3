/*
 * Estimates a smoothed log spectral envelope per frame in the manner of CheapTrick. logEnvelope
 * takes a Hann window three pitch periods long, removes the weighted mean, and smooths the power
 * spectrum over 2/3 of f0. It then takes the log and lifters its cepstrum to remove the harmonic
 * ripple while keeping formant peaks. cepstra runs logEnvelope at the centres offset + f·hop and
 * converts each envelope to a mel-cepstrum. glottalFormantCorrection reads one such envelope and
 * returns per-bin log offsets, or an empty vector when no low source peak stands out.
 */
#include "EnvelopeAnalyser.h"

#include "MelCepstrum.h"
#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.141592653589793;

// CheapTrick's compensation of the smoothing, which keeps the formants' peaks.
constexpr double compensation = -0.15;

struct Work
{
    RealFft fft { EnvelopeAnalyser::fftSize };
    RealFft::Buffer<float> frame = RealFft::Buffer<float> ((size_t) EnvelopeAnalyser::fftSize);
    RealFft::Buffer<std::complex<float>> spectrum = RealFft::Buffer<std::complex<float>> ((size_t) EnvelopeAnalyser::bins);
};

// Each thread builds its own FFT and buffers on its first call and reuses them afterwards.
Work& work()
{
    thread_local Work w;
    return w;
}
} // namespace

void EnvelopeAnalyser::logEnvelope (const std::vector<float>& x, int centre, double f0, double sampleRate, float* out)
{
    auto& [fft, frame, spectrum] = work();
    // Three periods, capped at the FFT size: at 44100 Hz and f0 220, lround(601.36) gives 601
    // samples.
    const auto length = std::min (fftSize, (int) std::lround (3.0 * sampleRate / f0));
    const auto start = centre - length / 2;
    std::vector<double> window ((size_t) length);
    double windowSum = 0.0, windowEnergy = 0.0, mean = 0.0;

    for (int i = 0; i < length; ++i)
    {
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length);
        windowSum += window[(size_t) i];
        windowEnergy += window[(size_t) i] * window[(size_t) i];

        if (const auto at = start + i; at >= 0 && at < (int) x.size())
            mean += window[(size_t) i] * x[(size_t) at];
    }

    // The window-weighted mean is subtracted so that DC does not leak into the low bins; samples
    // outside x count as zero.
    mean /= windowSum;
    std::fill (frame.begin(), frame.end(), 0.0f);

    for (int i = 0; i < length; ++i)
    {
        const auto at = start + i;
        const auto sample = at >= 0 && at < (int) x.size() ? x[(size_t) at] - mean : 0.0;
        // Dividing by the root of the window energy keeps the power spectrum's level independent
        // of the window length.
        frame[(size_t) i] = (float) (sample * window[(size_t) i] / std::sqrt (windowEnergy));
    }

    fft.forward (frame.data(), spectrum.data());

    // The power spectrum mirrored at both ends and summed, read between band edges for the
    // smoothing over 2/3 of the fundamental.
    const auto binHz = sampleRate / fftSize;
    const auto width = 2.0 / 3.0 * f0 / binHz;
    const auto margin = (int) std::ceil (width) + 2;
    std::vector<double> power ((size_t) (bins + 2 * margin)), running (power.size() + 1, 0.0);

    for (int k = -margin; k < bins + margin; ++k)
    {
        // Bins are reflected at both ends: with margin 2, k = -2 reads bin 2, and k = bins reads
        // bin bins-2.
        const auto mirrored = k < 0 ? -k : (k >= bins ? 2 * (bins - 1) - k : k);
        power[(size_t) (k + margin)] = std::norm (spectrum[(size_t) std::clamp (mirrored, 0, bins - 1)]);
    }

    for (size_t i = 0; i < power.size(); ++i)
        running[i + 1] = running[i] + power[i];

    // The integral of power up to a fractional bin edge: the prefix sum plus a linear share of the
    // bin it falls in. The +0.5 puts bin k's centre at k.
    const auto sumUpTo = [&] (double edge) {
        const auto at = std::clamp (edge + margin + 0.5, 0.0, (double) power.size());
        const auto below = std::min ((int) at, (int) power.size() - 1);
        return running[(size_t) below] + (at - below) * power[(size_t) below];
    };

    for (int k = 0; k < bins; ++k)
    {
        // A box average whose width is 2/3 f0 in bins. For example, f0 220 with 10 Hz bins gives
        // about 14.7 bins.
        const auto smoothed = (sumUpTo (k + width / 2.0) - sumUpTo (k - width / 2.0)) / width;
        spectrum[(size_t) k] = { (float) std::log (smoothed + 1.0e-14), 0.0f };
    }

    fft.inverse (spectrum.data(), frame.data());

    for (int n = 0; n < fftSize; ++n)
    {
        const auto quefrency = std::min (n, fftSize - n) / sampleRate;
        // A sinc lifter for the box smoothing. keepPeaks is 1.3 − 0.3·cos(2π·f0·q), the
        // compensation that restores the formant peaks.
        const auto smoothing = n == 0 ? 1.0 : std::sin (pi * f0 * quefrency) / (pi * f0 * quefrency);
        const auto keepPeaks = (1.0 - 2.0 * compensation) + 2.0 * compensation * std::cos (2.0 * pi * f0 * quefrency);
        frame[(size_t) n] *= (float) (smoothing * keepPeaks);
    }

    fft.forward (frame.data(), spectrum.data());

    for (int k = 0; k < bins; ++k)
        out[k] = 0.5f * spectrum[(size_t) k].real();
}

std::vector<float> EnvelopeAnalyser::glottalFormantCorrection (const float* envelope, double f0, double sampleRate)
{
    // A peak near the pitch, then a valley of `apart` under it and under the first resonance
    // above: what stands above the valley's level below it is the speaker's source, of
    // which a singer's keeps about half.
    constexpr float apart = 0.35f; // 3 dB, natural log
    const auto binHz = sampleRate / fftSize;
    // Clamping to 1..bins-2 keeps the neighbours k-1 and k+1 inside the envelope.
    const auto at = [&] (double hz) { return std::clamp ((int) std::lround (hz / binHz), 1, bins - 2); };
    auto peak = -1;

    // Looks for the highest local maximum between 0.5 and 1.6 times f0.
    for (int k = at (0.5 * f0); k <= at (1.6 * f0); ++k)
        if (envelope[k] >= envelope[k - 1] && envelope[k] > envelope[k + 1] && (peak < 0 || envelope[k] > envelope[peak]))
            peak = k;

    if (peak < 0)
        return {};

    auto valley = peak;

    for (auto k = peak + 1; k <= at (1500.0); ++k)
    {
        if (envelope[k] < envelope[valley])
            valley = k;

        if (envelope[k] >= envelope[k - 1] && envelope[k] > envelope[k + 1] && envelope[k] - envelope[valley] > apart)
        {
            // The source peak must rise more than apart above the valley; otherwise no correction
            // is made.
            if (envelope[peak] - envelope[valley] <= apart)
                return {};

            std::vector<float> correction ((size_t) bins, 0.0f);

            // Bins below the valley are lowered by half of how far they stand above the valley's
            // level. Bins at or beyond the valley stay at zero.
            for (int j = 0; j < valley; ++j)
                correction[(size_t) j] = 0.5f * std::min (0.0f, envelope[valley] - envelope[j]);

            return correction;
        }
    }

    return {};
}

std::vector<float> EnvelopeAnalyser::cepstra (const std::vector<float>& x, int offset, int hop, const std::vector<double>& frequencies, double sampleRate)
{
    // Frame-major layout: frame f's coefficients start at f·MelCepstrum::size.
    std::vector<float> result (frequencies.size() * MelCepstrum::size);
    std::vector<float> envelope ((size_t) bins);

    for (size_t f = 0; f < frequencies.size(); ++f)
    {
        logEnvelope (x, offset + (int) f * hop, frequencies[f], sampleRate, envelope.data());
        MelCepstrum::fromLogAmplitude (envelope.data(), bins, result.data() + f * MelCepstrum::size);
    }

    return result;
}
