#include "SyllableEnvelopes.h"

#include "RealFft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.141592653589793;

// CheapTrick's compensation of the smoothing, which keeps the formants' peaks.
constexpr double compensation = -0.15;

// The sound is periodic above this correlation a period apart, noise below the second.
constexpr double periodic = 0.8, noisy = 0.3;

double correlationAt (const std::vector<float>& x, int from, int length, int lag)
{
    double sum = 0.0, a = 0.0, b = 0.0;

    for (int i = std::max (0, from); i < std::min ((int) x.size() - lag, from + length); ++i)
    {
        const double p = x[(size_t) i], q = x[(size_t) (i + lag)];
        sum += p * q;
        a += p * p;
        b += q * q;
    }

    return a * b > 1.0e-12 ? sum / std::sqrt (a * b) : 0.0;
}

float aperiodicityAt (const std::vector<float>& x, int centre, double period)
{
    const auto length = (int) std::lround (2.0 * period);
    auto best = 0.0;

    for (auto lag = (int) std::floor (0.9 * period); lag <= (int) std::ceil (1.1 * period); ++lag)
        best = std::max (best, correlationAt (x, centre - length / 2 - lag / 2, length, lag));

    return (float) std::clamp ((periodic - best) / (periodic - noisy), 0.0, 1.0);
}

// espeak-ng's formant voice leaves valleys some 70 dB deep between its formants and nothing
// between its fourth (below 4 kHz) and the pair it puts near 7 kHz. A human vocal tract's
// resonances have skirts: between two of them the response dips in a smooth U some 30 to
// 40 dB under the first, and above the fourth it falls off smoothly. Each envelope gets
// those skirts under its own peaks, and a tail above 4 kHz falling from the level of its
// third and fourth formants.
constexpr double skirtDrop = 12.0, skirtFall = 12.0; // dB under a peak, and dB an octave away from it
constexpr double tailDepth = 9.0, tailFall = 12.0; // dB under the peak of 2.5 to 4.2 kHz, dB an octave above 4 kHz

void fillValleys (float* envelope, int bins, double binHz)
{
    const auto toLog = std::log (10.0) / 20.0; // dB to natural log amplitude
    auto upper = -1.0e9;

    for (int k = (int) (2500.0 / binHz); k <= std::min (bins - 1, (int) (4200.0 / binHz)); ++k)
        upper = std::max (upper, (double) envelope[k]);

    static const auto octaveOf = [] {
        std::array<float, SyllableEnvelopes::bins> octaves {};

        for (int k = 1; k < SyllableEnvelopes::bins; ++k)
            octaves[(size_t) k] = (float) std::log2 ((double) k);

        return octaves;
    }();

    std::vector<int> peaks;

    for (int k = 2; k + 1 < bins && k * binHz < 5000.0; ++k)
        if (envelope[k] >= envelope[k - 1] && envelope[k] > envelope[k + 1])
            peaks.push_back (k);

    std::vector<float> floor ((size_t) bins, -1.0e9f);

    for (int k = 1; k < bins; ++k)
    {
        auto level = -1.0e9;

        for (const auto p : peaks)
            level = std::max (level, envelope[p] - toLog * (skirtDrop + skirtFall * std::abs (octaveOf[(size_t) k] - octaveOf[(size_t) p])));

        if (k * binHz > 3500.0)
            level = std::max (level, upper - toLog * (tailDepth + tailFall * std::max (0.0, std::log2 (k * binHz / 4000.0))));

        floor[(size_t) k] = (float) level;
    }

    for (int k = 1; k < bins; ++k)
    {
        // Summed as powers, so a formant above the floor keeps its own level.
        const auto high = std::max (envelope[k], floor[(size_t) k]), low = std::min (envelope[k], floor[(size_t) k]);
        envelope[k] = (float) (high + 0.5 * std::log1p (std::exp (2.0 * (low - high))));
    }
}

float rmsAround (const std::vector<float>& x, int centre, int half)
{
    double sum = 0.0;
    const auto from = std::max (0, centre - half), to = std::min ((int) x.size(), centre + half);

    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    return to > from ? (float) std::sqrt (sum / (to - from)) : 0.0f;
}
} // namespace

int SyllableEnvelopes::frameAt (double position) const
{
    return std::clamp ((int) std::lround (position / hopSamples), 0, std::max (0, count - 1));
}

SyllableEnvelopes SyllableEnvelopes::analyse (const std::vector<float>& x, double sampleRate, double f0, int voicedFrom)
{
    SyllableEnvelopes result;
    result.hopSamples = std::max (1, (int) std::lround (hopSeconds * sampleRate));
    result.count = (int) x.size() / result.hopSamples + 1;
    result.envelopes.assign ((size_t) result.count * bins, 0.0f);
    result.aperiodicities.assign ((size_t) result.count, 1.0f);
    result.levels.assign ((size_t) result.count, 0.0f);

    const auto period = sampleRate / f0;
    const auto length = std::min (fftSize, (int) std::lround (3.0 * period));
    std::vector<double> window ((size_t) length);
    double windowSum = 0.0, windowEnergy = 0.0;

    for (int i = 0; i < length; ++i)
    {
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length);
        windowSum += window[(size_t) i];
        windowEnergy += window[(size_t) i] * window[(size_t) i];
    }

    // The smoothing over 2/3 of the fundamental, and the lifters, in bins and samples.
    const auto binHz = sampleRate / fftSize;
    const auto width = 2.0 / 3.0 * f0 / binHz;
    std::vector<float> lifter ((size_t) fftSize);

    for (int n = 0; n < fftSize; ++n)
    {
        const auto quefrency = std::min (n, fftSize - n) / sampleRate;
        const auto smoothing = n == 0 ? 1.0 : std::sin (pi * f0 * quefrency) / (pi * f0 * quefrency);
        const auto keepPeaks = (1.0 - 2.0 * compensation) + 2.0 * compensation * std::cos (2.0 * pi * f0 * quefrency);
        lifter[(size_t) n] = (float) (smoothing * keepPeaks);
    }

    const RealFft fft (fftSize);
    RealFft::Buffer<float> frame ((size_t) fftSize), cepstrum ((size_t) fftSize);
    RealFft::Buffer<std::complex<float>> spectrum ((size_t) bins);
    // The power spectrum mirrored on both sides, and its running sum, for the smoothing.
    const auto margin = (int) std::ceil (width) + 2;
    std::vector<double> power ((size_t) (bins + 2 * margin)), running (power.size() + 1);

    for (int f = 0; f < result.count; ++f)
    {
        const auto centre = f * result.hopSamples;
        const auto start = centre - length / 2;
        double mean = 0.0;

        for (int i = 0; i < length; ++i)
            if (const auto at = start + i; at >= 0 && at < (int) x.size())
                mean += window[(size_t) i] * x[(size_t) at];

        mean /= windowSum;
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < length; ++i)
        {
            const auto at = start + i;
            const auto sample = at >= 0 && at < (int) x.size() ? x[(size_t) at] - mean : 0.0;
            frame[(size_t) i] = (float) (sample * window[(size_t) i] / std::sqrt (windowEnergy));
        }

        fft.forward (frame.data(), spectrum.data());

        for (int k = -margin; k < bins + margin; ++k)
        {
            const auto mirrored = k < 0 ? -k : (k >= bins ? 2 * (bins - 1) - k : k);
            power[(size_t) (k + margin)] = std::norm (spectrum[(size_t) std::clamp (mirrored, 0, bins - 1)]);
        }

        // Each bin stands for the band [k - 1/2, k + 1/2); the running sum is read between
        // band edges by linear interpolation.
        running[0] = 0.0;

        for (size_t i = 0; i < power.size(); ++i)
            running[i + 1] = running[i] + power[i];

        const auto sumUpTo = [&] (double edge) {
            const auto at = std::clamp (edge + margin + 0.5, 0.0, (double) power.size());
            const auto below = std::min ((int) at, (int) power.size() - 1);
            return running[(size_t) below] + (at - below) * power[(size_t) below];
        };

        for (int k = 0; k < bins; ++k)
        {
            const auto smoothed = (sumUpTo (k + width / 2.0) - sumUpTo (k - width / 2.0)) / width;
            spectrum[(size_t) k] = { (float) std::log (smoothed + 1.0e-14), 0.0f };
        }

        fft.inverse (spectrum.data(), cepstrum.data());

        for (int n = 0; n < fftSize; ++n)
            cepstrum[(size_t) n] *= lifter[(size_t) n];

        fft.forward (cepstrum.data(), spectrum.data());
        auto* envelope = result.envelopes.data() + (size_t) f * bins;

        for (int k = 0; k < bins; ++k)
            envelope[k] = 0.5f * spectrum[(size_t) k].real();

        fillValleys (envelope, bins, binHz);

        result.aperiodicities[(size_t) f] = centre >= voicedFrom ? 0.0f : aperiodicityAt (x, centre, period);
        result.levels[(size_t) f] = rmsAround (x, centre, std::max (result.hopSamples, (int) std::ceil (period)));
    }

    // Smoothed over three frames (1 2 1): an envelope taken around espeak-ng's pulses varies
    // a little with where the window falls, which would sound as a rough alternation from
    // one sung period to the next; a vocal tract moves more slowly than 10 ms.
    const auto smoothed = result.envelopes;

    for (int f = 1; f + 1 < result.count; ++f)
        for (int k = 0; k < bins; ++k)
        {
            const auto at = [&] (int index) { return smoothed[(size_t) index * bins + (size_t) k]; };
            result.envelopes[(size_t) f * bins + (size_t) k] = 0.25f * at (f - 1) + 0.5f * at (f) + 0.25f * at (f + 1);
        }

    return result;
}
