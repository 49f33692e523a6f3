#include "RecordingCleaner.h"

#include "RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.141592653589793;

// Short-time spectra for the noise floor: 2048 points, a quarter overlapping the next.
constexpr int size = 2048, hop = size / 4;

// The rumble is taken off below this; the tone is looked for between the next two, and must
// stand this far above its neighbours.
constexpr double rumbleBelow = 90.0;
constexpr double toneFrom = 650.0, toneTo = 850.0, toneAbove = 6.0;

// The share of frames counted as silence, whose mean power is the noise floor; how many
// times that floor is taken off each bin's power, and the least gain left (-34 dB), so
// the voice keeps its breath and no musical noise rises where the floor was.
constexpr double quietShare = 0.15, overSubtraction = 3.0, leastGain = 0.02;

double powerOf (const std::vector<float>& x, int from, int length)
{
    double sum = 0.0;

    for (int i = std::max (0, from); i < std::min ((int) x.size(), from + length); ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    return sum;
}

std::vector<double> hannWindow (int length)
{
    std::vector<double> w ((size_t) length);

    for (int i = 0; i < length; ++i)
        w[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / length);

    return w;
}

// The frames' starts, quietest first.
std::vector<int> framesByLoudness (const std::vector<float>& x)
{
    std::vector<std::pair<double, int>> frames;

    for (int at = -size / 2; at < (int) x.size(); at += hop)
        frames.push_back ({ powerOf (x, at, size), at });

    std::sort (frames.begin(), frames.end());
    std::vector<int> starts;

    for (const auto& frame : frames)
        starts.push_back (frame.second);

    return starts;
}

// The mean power spectrum of the quietest frames.
std::vector<double> quietSpectrum (const std::vector<float>& x, const RealFft& fft, const std::vector<double>& window)
{
    const auto frames = framesByLoudness (x);
    const auto count = std::max<size_t> (1, (size_t) (quietShare * (double) frames.size()));
    RealFft::Buffer<float> frame ((size_t) size);
    RealFft::Buffer<std::complex<float>> spectrum ((size_t) fft.bins());
    std::vector<double> power ((size_t) fft.bins(), 0.0);

    for (size_t f = 0; f < std::min (count, frames.size()); ++f)
    {
        for (int i = 0; i < size; ++i)
        {
            const auto at = frames[f] + i;
            frame[(size_t) i] = at >= 0 && at < (int) x.size() ? (float) (x[(size_t) at] * window[(size_t) i]) : 0.0f;
        }

        fft.forward (frame.data(), spectrum.data());

        for (int k = 0; k < fft.bins(); ++k)
            power[(size_t) k] += std::norm (spectrum[(size_t) k]) / (double) count;
    }

    return power;
}
} // namespace

double RecordingCleaner::steadyTone (const std::vector<float>& x, double sampleRate)
{
    const RealFft fft (size);
    const auto power = quietSpectrum (x, fft, hannWindow (size));
    const auto binHz = sampleRate / size;
    auto best = 0, from = (int) (toneFrom / binHz), to = (int) (toneTo / binHz);

    for (int k = from; k <= to; ++k)
        if (best == 0 || power[(size_t) k] > power[(size_t) best])
            best = k;

    // Against the median of the bins around the search band.
    std::vector<double> around;

    for (int k = from - 20; k <= to + 20; ++k)
        if (std::abs (k - best) > 3)
            around.push_back (power[(size_t) k]);

    std::nth_element (around.begin(), around.begin() + (long) around.size() / 2, around.end());

    if (best <= 0 || around.empty() || 10.0 * std::log10 (power[(size_t) best] / std::max (1.0e-30, around[around.size() / 2])) < toneAbove)
        return 0.0;

    // A parabola through the peak's bins in decibels gives the fraction of a bin.
    const auto a = std::log (power[(size_t) best - 1] + 1.0e-30), b = std::log (power[(size_t) best] + 1.0e-30), c = std::log (power[(size_t) best + 1] + 1.0e-30);
    const auto offset = std::abs (a - 2.0 * b + c) > 1.0e-12 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return (best + std::clamp (offset, -0.5, 0.5)) * binHz;
}

void RecordingCleaner::clean (std::vector<float>& x, double sampleRate)
{
    if (x.size() < (size_t) size)
        return;

    // A rumble under the voice (20 to 60 Hz, some 35 dB under the vowels, the loudest thing
    // in the silences): a high-pass well below the speaker's lowest pitch.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto q : { 0.54, 1.31 }) // a fourth-order Butterworth as two sections
        {
            juce::IIRFilter highPass;
            highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, rumbleBelow, q));
            highPass.processSamples (x.data(), (int) x.size());
        }

        std::reverse (x.begin(), x.end());
    }

    // The tone: a narrow notch, run forwards and backwards so nothing moves in time.
    if (const auto tone = steadyTone (x, sampleRate); tone > 0.0)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::IIRFilter notch;
            notch.setCoefficients (juce::IIRCoefficients::makeNotchFilter (sampleRate, tone, 15.0));
            notch.processSamples (x.data(), (int) x.size());
            std::reverse (x.begin(), x.end());
        }
    }

    // The noise floor: each short-time spectrum's power less a multiple of the floor's, a
    // gain per bin smoothed from frame to frame, added back with the same window (the
    // square of a Hann window overlapping by three quarters sums to 1.5).
    const RealFft fft (size);
    const auto window = hannWindow (size);
    const auto floor = quietSpectrum (x, fft, window);
    RealFft::Buffer<float> frame ((size_t) size);
    RealFft::Buffer<std::complex<float>> spectrum ((size_t) fft.bins());
    std::vector<double> gain ((size_t) fft.bins(), leastGain);
    std::vector<float> out (x.size(), 0.0f);

    for (int at = -size / 2; at < (int) x.size(); at += hop)
    {
        for (int i = 0; i < size; ++i)
        {
            const auto s = at + i;
            frame[(size_t) i] = s >= 0 && s < (int) x.size() ? (float) (x[(size_t) s] * window[(size_t) i]) : 0.0f;
        }

        fft.forward (frame.data(), spectrum.data());

        for (int k = 0; k < fft.bins(); ++k)
        {
            const auto power = std::norm (spectrum[(size_t) k]);
            const auto wanted = std::sqrt (std::max (leastGain * leastGain, 1.0 - overSubtraction * floor[(size_t) k] / std::max ((double) power, 1.0e-30)));
            // Quick to open, slower to close: a consonant's onset is kept whole.
            gain[(size_t) k] = wanted > gain[(size_t) k] ? wanted : 0.5 * (gain[(size_t) k] + wanted);
            spectrum[(size_t) k] *= (float) gain[(size_t) k];
        }

        fft.inverse (spectrum.data(), frame.data());

        for (int i = 0; i < size; ++i)
            if (const auto s = at + i; s >= 0 && s < (int) x.size())
                out[(size_t) s] += (float) (frame[(size_t) i] * window[(size_t) i] / 1.5);
    }

    x = std::move (out);
}
