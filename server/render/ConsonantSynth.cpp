#include "ConsonantSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// What of the noise is kept as spoken at its start and at its end.
constexpr double headSeconds = 0.015, tailSeconds = 0.02;
// The held noise's grains, and the noise counted as the consonant's body: within this
// share of its loudest 5 ms.
constexpr double grainSeconds = 0.012;
constexpr double bodyShare = 0.3;

// At least this share of a stop's sung length is its closure.
constexpr double closureShare = 0.35;

// A stop or an affricate shortened keeps its burst (where its sound is first loud) and its
// end (its passage into the vowel), the middle taken out under a crossfade this long; a
// fricative keeps its end.
constexpr double burstSeconds = 0.012, joinSeconds = 0.003;

std::vector<float> shortened (const std::vector<float>& x, int length, int burst, double sampleRate)
{
    const auto natural = (int) x.size();

    if (length >= natural)
        return x;

    std::vector<float> out ((size_t) std::max (0, length), 0.0f);
    const auto head = burst >= 0 ? std::min ((int) (burstSeconds * sampleRate), length / 3) : 0;
    const auto from = std::clamp (burst, 0, natural - length);
    const auto join = std::max (1, std::min ((int) (joinSeconds * sampleRate), head));
    const auto skip = natural - length; // where the end is taken from, less its place

    for (int i = 0; i < length; ++i)
    {
        const auto ending = x[(size_t) (i + skip)];

        if (i < head - join)
            out[(size_t) i] = x[(size_t) (from + i)];
        else if (i < head)
        {
            const auto angle = 0.5 * pi * (i - (head - join) + 0.5) / join;
            out[(size_t) i] = (float) (x[(size_t) (from + i)] * std::cos (angle) + ending * std::sin (angle));
        }
        else
            out[(size_t) i] = ending;
    }

    return out;
}

// Frames of 5 ms: where the noise is at least `bodyShare` of its loudest.
std::pair<int, int> bodyOf (const std::vector<float>& x, int frame)
{
    std::vector<double> levels;

    for (int at = 0; at + frame <= (int) x.size(); at += frame)
    {
        double sum = 0.0;

        for (int i = 0; i < frame; ++i)
            sum += (double) x[(size_t) (at + i)] * x[(size_t) (at + i)];

        levels.push_back (std::sqrt (sum / frame));
    }

    if (levels.empty())
        return { 0, 0 };

    const auto loudest = *std::max_element (levels.begin(), levels.end());
    auto first = 0, last = (int) levels.size() - 1;

    while (first < last && levels[(size_t) first] < bodyShare * loudest)
        ++first;

    while (last > first && levels[(size_t) last] < bodyShare * loudest)
        --last;

    return { first * frame, (last + 1) * frame };
}
} // namespace

std::vector<float> ConsonantSynth::sing (const std::vector<float>& x, Initials::Kind kind, int length, double sampleRate, juce::Random& random)
{
    std::vector<float> out ((size_t) std::max (0, length), 0.0f);
    const auto natural = (int) x.size();

    if (length <= 0 || natural == 0)
        return out;

    const auto frame = std::max (1, (int) (0.005 * sampleRate));
    const auto burst = kind == Initials::Kind::fricative ? -1 : std::max (0, bodyOf (x, frame).first - frame);

    // A stop: its closure, silence, then its burst and what follows it, shortened if need be.
    if (kind == Initials::Kind::stop)
    {
        const auto closure = std::max ((int) (closureShare * length), length - natural);
        const auto released = shortened (x, length - closure, burst, sampleRate);
        std::copy (released.begin(), released.end(), out.begin() + closure);
        return out;
    }

    if (length <= natural)
        return shortened (x, length, burst, sampleRate);

    const auto [bodyStart, bodyEnd] = bodyOf (x, std::max (1, (int) (0.005 * sampleRate)));
    const auto head = bodyStart + (int) (headSeconds * sampleRate);
    const auto tail = std::max (head, natural - (int) (tailSeconds * sampleRate));
    const auto grain = std::max (8, (int) (grainSeconds * sampleRate)) & ~1;
    const auto extra = length - natural;

    // Noise too short to hold: the extra time is silence before it.
    if (bodyEnd - head < grain || tail - head < grain)
    {
        std::copy (x.begin(), x.end(), out.begin() + extra);
        return out;
    }

    // Spoken head, held middle, spoken tail, joined by equal-power crossfades. The middle is
    // made of grains, sine-windowed and half-overlapping, which keeps the power of noise.
    const auto middleFrom = head, middleTo = std::min (bodyEnd, tail);
    const auto half = grain / 2;
    const auto heldEnd = tail + extra; // where the spoken tail goes on in the output
    std::vector<float> held ((size_t) length, 0.0f);

    for (auto at = head - grain; at < heldEnd + half; at += half)
    {
        const auto from = middleFrom + random.nextInt (std::max (1, middleTo - middleFrom - grain + 1));

        for (int i = 0; i < grain; ++i)
            if (at + i >= 0 && at + i < length)
                held[(size_t) (at + i)] += (float) std::sin (pi * (i + 0.5) / grain) * x[(size_t) std::min (from + i, natural - 1)];
    }

    const auto fade = [grain] (int i) { return 0.5 * pi * (i + 0.5) / grain; };

    for (int i = 0; i < length; ++i)
    {
        const auto spoken = x[(size_t) std::min (i, natural - 1)];
        const auto ending = x[(size_t) std::clamp (i - extra, 0, natural - 1)];

        if (i < head - half)
            out[(size_t) i] = spoken;
        else if (i < head + half)
            out[(size_t) i] = spoken * (float) std::cos (fade (i - (head - half))) + held[(size_t) i] * (float) std::sin (fade (i - (head - half)));
        else if (i < heldEnd - half)
            out[(size_t) i] = held[(size_t) i];
        else if (i < heldEnd + half)
            out[(size_t) i] = held[(size_t) i] * (float) std::cos (fade (i - (heldEnd - half))) + ending * (float) std::sin (fade (i - (heldEnd - half)));
        else
            out[(size_t) i] = ending;
    }

    return out;
}

float ConsonantSynth::noiseLevel (const std::vector<float>& x, double sampleRate)
{
    const auto [from, to] = bodyOf (x, std::max (1, (int) (0.005 * sampleRate)));
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    return to > from ? (float) std::sqrt (sum / (to - from)) : 0.0f;
}
