/*
 * Estimates the fundamental of each frame with YIN. For every hop, a window two longest periods
 * long is cross-correlated by FFT with the same stretch extended by one longest period. The
 * difference function is built from that correlation and prefix sums of squares, then normalised
 * by its cumulative mean. Its first dip under the threshold, between the shortest and longest
 * period, is then refined by a parabola. One FFT size, one set of buffers and one prefix-sum table
 * serve every frame.
 */
#include "PitchTrack.h"

#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
// The first dip of the normalised difference under this is the period.
constexpr double threshold = 0.2;
// A frame is voiced where the difference there is under this.
constexpr double voicedBelow = 0.35;
// A frame is this many of the longest periods.
constexpr double windowPeriods = 2.0;
} // namespace

std::vector<PitchTrack::Frame> PitchTrack::of (const std::vector<float>& x, double sampleRate, int hop)
{
    // At 44.1 kHz the longest period is 630 samples, the shortest 73 and the window 1260, so the
    // FFT must hold at least 1260 + 630 + 1 = 1891 samples, giving 2048.
    const auto longest = (int) std::ceil (sampleRate / lowestHz), shortest = (int) std::floor (sampleRate / highestHz);
    const auto length = (int) std::ceil (windowPeriods * longest);
    auto size = 1;

    // For any lag up to longest + 1, a's samples pair with b's without wrapping around the
    // circular correlation.
    while (size < length + longest + 1)
        size *= 2;

    const RealFft fft (size);
    RealFft::Buffer<float> a ((size_t) size), b ((size_t) size);
    RealFft::Buffer<std::complex<float>> sa ((size_t) fft.bins()), sb ((size_t) fft.bins());
    // Any stretch's energy is the difference of two prefix sums. The clamps in `energy` treat
    // samples outside the signal as zeros, the same as `sample`.
    std::vector<double> squares (x.size() + 1, 0.0);

    for (size_t i = 0; i < x.size(); ++i)
        squares[i + 1] = squares[i] + (double) x[i] * x[i];

    const auto sample = [&] (int at) { return at >= 0 && at < (int) x.size() ? x[(size_t) at] : 0.0f; };
    const auto energy = [&] (int from, int count) {
        const auto f = (size_t) std::clamp (from, 0, (int) x.size()), t = (size_t) std::clamp (from + count, 0, (int) x.size());
        return squares[t] - squares[f];
    };

    std::vector<Frame> frames;
    std::vector<double> difference ((size_t) longest + 2);

    // Centres run until one falls at or just past the end, so the last samples get a frame.
    for (int centre = 0; centre < (int) x.size() + hop; centre += hop)
    {
        const auto start = centre - length / 2;

        for (int i = 0; i < size; ++i)
        {
            a[(size_t) i] = i < length ? sample (start + i) : 0.0f;
            b[(size_t) i] = i < length + longest + 1 ? sample (start + i) : 0.0f;
        }

        fft.forward (a.data(), sa.data());
        fft.forward (b.data(), sb.data());

        for (int k = 0; k < fft.bins(); ++k)
            sa[(size_t) k] = std::conj (sa[(size_t) k]) * sb[(size_t) k];

        fft.inverse (sa.data(), a.data()); // a[tau] = sum of x[j] x[j + tau] over the frame

        // d(tau) = e(0) + e(tau) - 2 r(tau), then normalised by its running mean.
        const auto e0 = energy (start, length);
        Frame frame;

        // A silent frame stays unvoiced with periodicity 0.
        if (e0 <= 1.0e-10)
        {
            frames.push_back (frame);
            continue;
        }

        auto sum = 0.0;
        difference[0] = 1.0;

        for (int tau = 1; tau <= longest + 1; ++tau)
        {
            // The floor at 0 keeps rounding from making the difference negative. Dividing by the
            // running mean makes small lags count less.
            const auto d = std::max (0.0, e0 + energy (start + tau, length) - 2.0 * (double) a[(size_t) tau]);
            sum += d;
            difference[(size_t) tau] = sum > 0.0 ? d * tau / sum : 1.0;
        }

        auto best = -1;

        for (int tau = shortest; tau <= longest; ++tau)
        {
            if (difference[(size_t) tau] < threshold)
            {
                // After crossing the threshold, the search walks down to the bottom of that dip.
                while (tau + 1 <= longest && difference[(size_t) tau + 1] < difference[(size_t) tau])
                    ++tau;

                best = tau;
                break;
            }
        }

        if (best < 0)
        {
            // No dip under the threshold: the deepest, voiced only if deep enough.
            best = shortest;

            for (int tau = shortest; tau <= longest; ++tau)
                if (difference[(size_t) tau] < difference[(size_t) best])
                    best = tau;
        }

        // Here best lies between shortest and longest, so best + 1 stays inside the table of
        // longest + 2 values.
        const auto d0 = difference[(size_t) best - 1], d1 = difference[(size_t) best], d2 = difference[(size_t) best + 1];
        const auto curve = d0 - 2.0 * d1 + d2;
        const auto offset = curve > 1.0e-12 ? std::clamp (0.5 * (d0 - d2) / curve, -0.5, 0.5) : 0.0;
        frame.periodicity = std::clamp (1.0 - d1, 0.0, 1.0);

        // The looser bound lets a deepest dip found without crossing the threshold still count as
        // voiced.
        if (d1 < voicedBelow)
            frame.frequency = sampleRate / (best + offset);

        frames.push_back (frame);
    }

    return frames;
}
