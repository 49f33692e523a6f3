#pragma once

#include "support/Yin.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// What a phonetician measures on a recording of a singer, written plainly for the renderer's
// tests (FFTW for the transforms, the rest by hand), so they share nothing with the
// renderer: the first two harmonics, the harmonics within 30 dB, the long-term spectrum of
// the voiced sound, the harmonics-to-noise ratio from the autocorrelation peak, formants by
// linear prediction, and how long a consonant's noise lasts.
namespace VoiceMeasures
{
inline constexpr double pi = 3.141592653589793;

// The power spectrum of `length` samples from `start`, Hann-windowed, zero-padded to `size`.
inline std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& audio, int start, int length, int size)
{
    std::vector<double> in ((size_t) size, 0.0);
    std::vector<std::complex<double>> out ((size_t) size / 2 + 1);
    const auto* x = audio.getReadPointer (0);

    for (int i = 0; i < length; ++i)
        if (start + i >= 0 && start + i < audio.getNumSamples())
            in[(size_t) i] = x[start + i] * (0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length));

    auto* plan = fftw_plan_dft_r2c_1d (size, in.data(), reinterpret_cast<fftw_complex*> (out.data()), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);

    std::vector<double> power (out.size());

    for (size_t k = 0; k < out.size(); ++k)
        power[k] = std::norm (out[k]);

    return power;
}

inline double decibels (double power) { return 10.0 * std::log10 (power + 1.0e-20); }

// Voiced frames: the tests' YIN every `hop` seconds, and at least 3 % of the loudest sample.
inline std::vector<Yin::Frame> voicedFrames (const juce::AudioBuffer<float>& audio, double rate, double from, double to, double hop, double lowest = 70.0)
{
    const auto floor = 0.03f * audio.getMagnitude (0, 0, audio.getNumSamples());
    std::vector<Yin::Frame> voiced;

    for (const auto& frame : Yin::track (audio, rate, from, to, hop, lowest))
    {
        const auto start = (int) std::lround (frame.seconds * rate) - Yin::window / 2;

        if (frame.frequency > 0.0 && start >= 0 && audio.getRMSLevel (0, start, Yin::window) >= floor)
            voiced.push_back (frame);
    }

    return voiced;
}

// The level of each harmonic of `f0` below `highest` Hz in a window of four periods (at least
// 40 ms) around `seconds`: the spectrum's peak within 10 % of it, in dB.
inline std::vector<double> harmonicLevels (const juce::AudioBuffer<float>& audio, double rate, double seconds, double f0, double highest)
{
    const auto length = (int) (std::max (0.04, 4.0 / f0) * rate);
    const auto size = 16384;
    const auto power = powerSpectrum (audio, (int) std::lround (seconds * rate) - length / 2, length, size);
    const auto binHz = rate / size;
    std::vector<double> levels;

    for (int h = 1; h * f0 < highest; ++h)
    {
        auto peak = 0.0;

        for (auto k = (int) std::ceil (0.9 * h * f0 / binHz); k <= (int) (1.1 * h * f0 / binHz) && k < (int) power.size(); ++k)
            peak = std::max (peak, power[(size_t) k]);

        levels.push_back (decibels (peak));
    }

    return levels;
}

inline double h1MinusH2 (const juce::AudioBuffer<float>& audio, double rate, double seconds, double f0)
{
    const auto levels = harmonicLevels (audio, rate, seconds, f0, 2.5 * f0);
    return levels[0] - levels[1];
}

// Harmonics below 5 kHz within 30 dB of the strongest of them.
inline int harmonicsWithin30Decibels (const juce::AudioBuffer<float>& audio, double rate, double seconds, double f0)
{
    const auto levels = harmonicLevels (audio, rate, seconds, f0, 5000.0);
    const auto strongest = *std::max_element (levels.begin(), levels.end());
    return (int) std::count_if (levels.begin(), levels.end(), [strongest] (double l) { return l >= strongest - 30.0; });
}

struct Bands
{
    double oneToTwo = 0.0, twoToFour = 0.0, fourToEight = 0.0; // dB against 0 to 1 kHz
};

// The long-term average spectrum of 40 ms frames around the given times.
inline Bands longTermBands (const juce::AudioBuffer<float>& audio, double rate, const std::vector<double>& times)
{
    const auto length = (int) (0.04 * rate);
    const auto size = 4096;
    std::vector<double> sum ((size_t) size / 2 + 1, 0.0);

    for (const auto t : times)
    {
        const auto power = powerSpectrum (audio, (int) std::lround (t * rate) - length / 2, length, size);

        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += power[k];
    }

    const auto band = [&] (double low, double high) {
        double total = 0.0;

        for (size_t k = 0; k < sum.size(); ++k)
            if (const auto f = (double) k * rate / size; f >= low && f < high)
                total += sum[k];

        return decibels (total);
    };

    const auto base = band (50.0, 1000.0);
    return { band (1000.0, 2000.0) - base, band (2000.0, 4000.0) - base, band (4000.0, 8000.0) - base };
}

// The harmonics-to-noise ratio from the normalised autocorrelation's peak near the period
// (Boersma's method: six periods, Hann-windowed, divided by the window's own
// autocorrelation).
inline double harmonicsToNoise (const juce::AudioBuffer<float>& audio, double rate, double seconds, double f0)
{
    const auto period = rate / f0;
    const auto length = (int) (6.0 * period);
    const auto start = (int) std::lround (seconds * rate) - length / 2;

    if (start < 0 || start + length > audio.getNumSamples())
        return 0.0;

    const auto* x = audio.getReadPointer (0, start);
    double mean = 0.0;

    for (int i = 0; i < length; ++i)
        mean += x[i];

    mean /= length;
    std::vector<double> windowed ((size_t) length), window ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length);
        windowed[(size_t) i] = (x[i] - mean) * window[(size_t) i];
    }

    const auto correlation = [length] (const std::vector<double>& v, int lag) {
        double sum = 0.0;

        for (int i = 0; i + lag < length; ++i)
            sum += v[(size_t) i] * v[(size_t) (i + lag)];

        return sum;
    };

    const auto zero = correlation (windowed, 0), windowZero = correlation (window, 0);
    auto best = 0.0;

    for (auto lag = (int) (0.9 * period); lag <= (int) (1.1 * period) && lag < length / 2; ++lag)
        best = std::max (best, correlation (windowed, lag) / zero / (correlation (window, lag) / windowZero));

    best = std::min (best, 0.99999);
    return best > 0.0 ? 10.0 * std::log10 (best / (1.0 - best)) : -30.0;
}

// The roots of the polynomial a[0] + a[1] z^-1 + ... (a[0] = 1), by Durand and Kerner's
// iteration on z^n + a[1] z^(n-1) + ... + a[n].
inline std::vector<std::complex<double>> rootsOf (const std::vector<double>& a)
{
    const auto n = (int) a.size() - 1;
    std::vector<std::complex<double>> roots ((size_t) n);

    for (int i = 0; i < n; ++i)
        roots[(size_t) i] = std::polar (0.9, 2.0 * pi * (i + 0.25) / n);

    const auto value = [&] (std::complex<double> z) {
        std::complex<double> sum = 1.0;

        for (int j = 1; j <= n; ++j)
            sum = sum * z + a[(size_t) j];

        return sum;
    };

    for (int iteration = 0; iteration < 500; ++iteration)
        for (int i = 0; i < n; ++i)
        {
            std::complex<double> denominator = 1.0;

            for (int j = 0; j < n; ++j)
                if (j != i)
                    denominator *= roots[(size_t) i] - roots[(size_t) j];

            roots[(size_t) i] -= value (roots[(size_t) i]) / denominator;
        }

    return roots;
}

// The first two formants by linear prediction: the signal brought to about 11 kHz by a
// windowed-sinc low-pass, pre-emphasised by 6 dB an octave (0.97, as phoneticians' tools
// do; a milder one leaves a high voice's strong first harmonics to take the predictor's
// poles), 30 ms Hamming frames, order 12 by Levinson's
// recursion, and the roots of the predictor: those above 90 Hz narrower than 600 Hz,
// lowest first. The median over frames from `from` to `to`.
inline std::pair<double, double> formants (const juce::AudioBuffer<float>& audio, double rate, double from, double to)
{
    const auto factor = std::max (1, (int) std::lround (rate / 11025.0));
    const auto lowRate = rate / factor;
    const auto taps = 64 * factor + 1;
    std::vector<double> kernel ((size_t) taps);

    for (int i = 0; i < taps; ++i)
    {
        const auto n = i - taps / 2;
        const auto cutoff = 0.45 / factor;
        const auto sinc = n == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * n) / (pi * n);
        kernel[(size_t) i] = sinc * (0.54 - 0.46 * std::cos (2.0 * pi * i / (taps - 1)));
    }

    const auto* x = audio.getReadPointer (0);
    std::vector<double> first, second;
    const auto length = (int) (0.03 * lowRate);
    const int order = 12;

    for (auto t = from; t + 0.03 < to; t += 0.02)
    {
        std::vector<double> frame ((size_t) length);
        const auto start = (int) std::lround (t * rate);

        for (int i = 0; i < length; ++i)
        {
            double sum = 0.0;

            for (int j = 0; j < taps; ++j)
                if (const auto at = start + i * factor + j - taps / 2; at >= 0 && at < audio.getNumSamples())
                    sum += kernel[(size_t) j] * x[at];

            frame[(size_t) i] = sum;
        }

        for (auto i = length - 1; i >= 0; --i)
            frame[(size_t) i] = (frame[(size_t) i] - (i > 0 ? 0.97 * frame[(size_t) (i - 1)] : 0.0)) * (0.54 - 0.46 * std::cos (2.0 * pi * i / (length - 1)));

        std::vector<double> r ((size_t) order + 1, 0.0), a ((size_t) order + 1, 0.0);

        for (int lag = 0; lag <= order; ++lag)
            for (int i = 0; i + lag < length; ++i)
                r[(size_t) lag] += frame[(size_t) i] * frame[(size_t) (i + lag)];

        if (r[0] <= 0.0)
            continue;

        a[0] = 1.0;
        auto error = r[0];

        for (int i = 1; i <= order; ++i)
        {
            auto acc = r[(size_t) i];

            for (int j = 1; j < i; ++j)
                acc += a[(size_t) j] * r[(size_t) (i - j)];

            const auto k = -acc / error;
            const auto previous = a;

            for (int j = 1; j < i; ++j)
                a[(size_t) j] = previous[(size_t) j] + k * previous[(size_t) (i - j)];

            a[(size_t) i] = k;
            error *= 1.0 - k * k;
        }

        std::vector<double> peaks;

        for (const auto& root : rootsOf (a))
        {
            const auto frequency = std::arg (root) * lowRate / (2.0 * pi);
            const auto bandwidth = -std::log (std::abs (root)) * lowRate / pi;

            if (root.imag() > 0.0 && frequency > 90.0 && bandwidth < 600.0)
                peaks.push_back (frequency);
        }

        std::sort (peaks.begin(), peaks.end());

        if (peaks.size() >= 2)
        {
            first.push_back (peaks[0]);
            second.push_back (peaks[1]);
        }
    }

    if (first.empty())
        return { 0.0, 0.0 };

    return { Yin::median (first), Yin::median (second) };
}

// How long a consonant's noise lasts around `seconds` (its vowel's start): the longest run,
// starting within 250 ms before it, of 5 ms steps whose 10 ms frame has more energy from 4
// to 11 kHz than below 1 kHz and is within 45 dB of the loudest frame of the song.
inline double noiseMilliseconds (const juce::AudioBuffer<float>& audio, double rate, double seconds, double loudestFrame)
{
    const auto length = (int) (0.01 * rate);
    const auto size = 512;
    const auto noisy = [&] (double t) {
        const auto power = powerSpectrum (audio, (int) std::lround (t * rate) - length / 2, length, size);
        double high = 0.0, low = 1.0e-20, total = 0.0;

        for (size_t k = 0; k < power.size(); ++k)
        {
            const auto f = (double) k * rate / size;
            total += power[k];

            if (f < 1000.0)
                low += power[k];
            else if (f >= 4000.0 && f < 11000.0)
                high += power[k];
        }

        return high > low && decibels (total) > loudestFrame - 45.0;
    };

    auto longest = 0, run = 0;

    for (auto t = seconds - 0.25; t < seconds + 0.03; t += 0.005)
    {
        run = noisy (t) ? run + 1 : 0;
        longest = std::max (longest, run);
    }

    return longest * 5.0;
}

// The loudest 10 ms frame's energy in dB, on the scale noiseMilliseconds uses.
inline double loudestFrameDecibels (const juce::AudioBuffer<float>& audio, double rate)
{
    const auto length = (int) (0.01 * rate);
    auto loudest = -400.0;

    for (auto start = 0; start + length < audio.getNumSamples(); start += length / 2)
    {
        const auto power = powerSpectrum (audio, start, length, 512);
        double total = 0.0;

        for (const auto p : power)
            total += p;

        loudest = std::max (loudest, decibels (total));
    }

    return loudest;
}
} // namespace VoiceMeasures
