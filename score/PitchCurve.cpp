#include "PitchCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The spread of each period against the pitch (a human voice's jitter is 0.2 to 1 %).
constexpr double jitter = 0.002;

// 0 before -1, 1 after 1, a smooth S between.
double smoothStep (double x)
{
    const auto u = std::clamp ((x + 1.0) / 2.0, 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}
} // namespace

PitchCurve::PitchCurve (std::vector<Note> notesToSing, Expression expressionToUse, juce::uint64 seedToUse, Lane bendToSing)
    : notes (std::move (notesToSing))
    , expression (expressionToUse)
    , bend (std::move (bendToSing))
    , seed (seedToUse)
{
    juce::Random random ((juce::int64) seedToUse);
    driftPhases[0] = random.nextDouble() * twoPi;
    driftPhases[1] = random.nextDouble() * twoPi;

    for (size_t i = 0; i + 1 < notes.size(); ++i)
    {
        const auto join = notes[i + 1].start;
        const auto step = (double) (notes[i + 1].pitch - notes[i].pitch);

        // The user's glide: out of the one note and into the other, each within half its note.
        if (expression.glide && (notes[i].portamento.has_value() || notes[i + 1].portamento.has_value()))
        {
            const auto out = std::min (notes[i].portamento.value_or (notePortamento {}).out / 1000.0, 0.5 * (notes[i].end - notes[i].start));
            const auto in = std::min (notes[i + 1].portamento.value_or (notePortamento {}).in / 1000.0, 0.5 * (notes[i + 1].end - notes[i + 1].start));
            joins.push_back ({ join + (in - out) / 2.0, (in + out) / 2.0, step });
            continue;
        }

        const auto room = std::min (notes[i].end - notes[i].start, notes[i + 1].end - notes[i + 1].start);
        const auto width = expression.glide ? std::min (glideSeconds, 0.5 * room) : 0.0;
        const auto lead = std::min (glideLead, width / 2.0);
        joins.push_back ({ notes[i + 1].afterUnvoiced ? join + lead : join - lead, width / 2.0, step });
    }

    vibratos.resize (notes.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        const auto rate = vibratoRate * (0.95 + 0.1 * random.nextDouble());
        const auto phase = random.nextDouble() * 0.5;

        // Until the glide into the next note begins.
        const auto to = i < joins.size() ? joins[i].centre - joins[i].halfWidth : note.end;

        // The user's vibrato is sung as set, on a note of any length.
        if (const auto& own = note.vibrato)
        {
            if (expression.vibrato && own->depth > 0.0)
                vibratos[i] = { note.start + own->start * (note.end - note.start), to, own->rate, phase, own->depth / 100.0 };

            continue;
        }

        if (! expression.vibrato || note.end - note.start < vibratoShortestNote)
            continue;

        vibratos[i] = { note.start + vibratoDelay, to, rate, phase };
    }
}

double PitchCurve::pitchAt (double t) const
{
    if (notes.empty())
        return 60.0;

    // The note sounding at t; a glide is at most half as long as either of its notes, so
    // only the glides into and out of that note can reach t.
    const auto after = std::upper_bound (notes.begin(), notes.end(), t, [] (double time, const Note& n) { return time < n.start; });
    const auto i = (size_t) std::max<std::ptrdiff_t> (0, (after - notes.begin()) - 1);
    const auto glided = [t] (const Join& join, double from) {
        if (join.halfWidth <= 0.0)
            return from + (t >= join.centre ? join.step : 0.0);

        return from + join.step * smoothStep ((t - join.centre) / join.halfWidth);
    };

    auto pitch = (double) notes[i].pitch;

    if (i > 0 && t < joins[i - 1].centre + joins[i - 1].halfWidth)
        pitch = glided (joins[i - 1], notes[i - 1].pitch);
    else if (i < joins.size() && t >= joins[i].centre - joins[i].halfWidth)
        pitch = glided (joins[i], notes[i].pitch);

    if (const auto& v = vibratos[i]; t >= v.from && t < v.to)
    {
        const auto grown = std::min ({ 1.0, (t - v.from) / vibratoFade, (v.to - t) / 0.1 });
        pitch += v.depth * grown * std::sin (twoPi * (v.rate * (t - v.from) + v.phase));
    }

    if (expression.vibrato)
        pitch += driftDepth * (0.6 * std::sin (twoPi * 0.37 * t + driftPhases[0]) + 0.4 * std::sin (twoPi * 0.83 * t + driftPhases[1]));

    return pitch + bend.valueAt (t, 0.0) / 100.0;
}

std::vector<double> PitchCurve::pulses (int length, double rate) const
{
    const auto frequency = [this] (double seconds) { return 440.0 * std::pow (2.0, (pitchAt (seconds) - 69.0) / 12.0); };
    juce::Random random ((juce::int64) (seed ^ 0x9e3779b97f4a7c15ull));
    std::vector<double> times;

    for (double t = 0.0; t < length;)
    {
        times.push_back (t);
        // The period at its middle, so glides and vibrato stay in time.
        const auto guess = rate / frequency (t / rate);
        const auto period = rate / frequency ((t + 0.5 * guess) / rate);
        const auto spread = 1.0 + jitter * (random.nextDouble() + random.nextDouble() + random.nextDouble() - 1.5) * 2.0;
        t += std::max (1.0, period * spread);
    }

    return times;
}
