#include "PhraseSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

// How long the vowel's own beginning (the medial glide into the vowel) and its ending
// (an offglide, or a final nasal) keep their spoken speed; the steady part between them
// is what stretches.
constexpr double mainVowelLead = 0.03;
constexpr double longestCoda = 0.09;
constexpr double tailShare = 0.3;

struct VowelMap
{
    double from, headEnd, tailStart, to; // source positions
};

VowelMap vowelMapOf (const SpokenSyllable& s)
{
    const auto rate = s.sampleRate;
    const auto total = (double) s.samples.size();
    const auto from = (double) s.vowelStart;
    const auto headEnd = std::clamp (s.mainVowelStart + mainVowelLead * rate, from, total);
    double tailStart, to;

    if (s.codaStart < (int) s.samples.size())
    {
        tailStart = std::max (headEnd, (double) s.codaStart);
        to = std::min (total, tailStart + std::min (longestCoda * rate, 0.8 * (total - tailStart)));
    }
    else
    {
        to = std::clamp ((double) s.decayStart, headEnd, total);
        tailStart = std::max (headEnd, to - tailShare * (to - s.mainVowelStart));
    }

    return { from, headEnd, std::min (tailStart, to), to };
}

// The source position sung at `t` samples into a vowel sung for `length` samples.
double vowelSource (const VowelMap& map, double t, double length)
{
    const auto head = map.headEnd - map.from, tail = map.to - map.tailStart;

    if (length <= head + tail)
        return map.from + (map.to - map.from) * std::clamp (t / std::max (1.0, length), 0.0, 1.0);

    if (t < head)
        return map.from + t;

    if (t >= length - tail)
        return map.tailStart + (t - (length - tail));

    const auto middle = length - head - tail;
    return map.headEnd + (map.tailStart - map.headEnd) * (t - head) / middle;
}

// The grain hop on an unvoiced consonant: 5 ms at espeak-ng's rate.
constexpr int unvoicedHop = 110;

// Under the next note's consonant a vowel fades no lower than this, and then gives way
// over the next vowel's first moments.
constexpr double underConsonant = 0.5;
constexpr double settleSeconds = 0.05;

// Where in its ending a vowel is held under the next consonant, and how much louder a final
// nasal is sung than espeak-ng speaks it.
constexpr double holdShare = 0.5;
constexpr float codaBoost = 1.8f;

// Two vowels meeting without a consonant between them cross over this many samples.
constexpr int minimumOverlap = 64;

// The fundamental added to each voiced grain, against the grain's own RMS.
constexpr float fundamentalShare = 1.0f;

// Above this fundamental the grains are read faster, moving the formants up with the pitch.
constexpr double formantFollowFrom = 520.0;

// The position of the voiced mark nearest before `position` (or after, when none is).
double voicedNear (const std::vector<PitchMarks::Mark>& marks, double position)
{
    const auto at = PitchMarks::nearest (marks, position);

    for (auto i = at + 1; i-- > 0;)
        if (marks[i].voiced)
            return marks[i].position;

    for (auto i = at; i < marks.size(); ++i)
        if (marks[i].voiced)
            return marks[i].position;

    return position;
}

// A Hann window and a sine cycle, looked up: computing them for every sample of every grain
// was a third of a phrase's time.
class Tables
{
public:
    static constexpr int size = 4096;

    Tables()
    {
        for (int i = 0; i <= size; ++i)
        {
            hann[(size_t) i] = (float) (0.5 * (1.0 + std::cos (pi * (2.0 * i / size - 1.0))));
            sine[(size_t) i] = (float) std::sin (2.0 * pi * i / size);
        }
    }

    // x from -1 to 1.
    float window (double x) const { return lookUp (hann, (x + 1.0) * 0.5); }

    // x in cycles, from 0 to 1.
    float cycle (double x) const { return lookUp (sine, x); }

private:
    static float lookUp (const std::array<float, size + 1>& table, double x)
    {
        const auto at = std::clamp (x, 0.0, 1.0) * size;
        const auto below = std::min (size - 1, (int) at);
        const auto fraction = (float) (at - below);
        return table[(size_t) below] + fraction * (table[(size_t) below + 1] - table[(size_t) below]);
    }

    std::array<float, size + 1> hann {}, sine {};
};

const Tables tables;

double frequencyOf (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0); }
} // namespace

namespace
{
// Lays grains from `from` to `to` (samples of the phrase): `sourceAt` gives the source
// position sung at each time, `gainAt` the gain.
//
// An unvoiced initial consonant (`consonant`) is put back as it was spoken, louder: its
// noise can look periodic here and there, but it has no pitch to follow.
template <typename SourceAt, typename GainAt>
void layGrains (PhraseSynth::Part& out, const SourceSyllable& source, double from, double to, const PitchCurve& curve, double sampleRate, bool consonant, SourceAt sourceAt, GainAt gainAt)
{
    const auto length = out.end();
    const auto& x = source.spoken.samples;
    const auto lastSource = (int) x.size() - 1;

    for (auto t = from; t < to && t < length;)
    {
        const auto position = sourceAt (t);
        const auto& found = source.marks[PitchMarks::nearest (source.marks, position)];
        const auto unvoicedConsonant = consonant && ! source.spoken.voicedInitial;
        const PitchMarks::Mark mark { found.position, unvoicedConsonant && found.voiced ? unvoicedHop : found.halfWidth, found.voiced && ! unvoicedConsonant, found.level };
        auto half = (double) mark.halfWidth;
        auto spacing = half;
        auto speed = 1.0;
        auto gain = gainAt (t, position);

        if (mark.voiced && ! consonant)
        {
            // A sung vowel holds its loudness where espeak-ng's spoken one swells and fades.
            gain *= std::clamp (source.sustainLevel / std::max (1.0e-6f, mark.level), 0.25f, 4.0f);
        }

        if (mark.voiced)
        {
            // Each period where the curve puts it; the grains' energy per second kept.
            const auto frequency = frequencyOf (curve.pitchAt (t / sampleRate));
            spacing = sampleRate / frequency;

            // High notes raise the vowel's resonances with them, as singers do, so the
            // fundamental never falls between them and gives way to its octave.
            speed = std::max (1.0, frequency / formantFollowFrom);
            half /= speed;
            gain *= (float) std::sqrt (spacing * speed / mark.halfWidth);

            // A singer's fundamental is the strongest partial of a sung vowel; espeak-ng's
            // flat source leaves it weaker than one on a resonance, so it is reinforced:
            // one sine cycle a period, starting on the grain's pulse, as loud as the grain.
            const auto amplitude = fundamentalShare * gain * mark.level * (float) std::sqrt (mark.halfWidth / spacing);

            for (auto at = std::max (out.base, (int) std::ceil (t)); at < length && at < t + spacing; ++at)
                out.at (at) += amplitude * tables.cycle ((at - t) / spacing);
        }
        else if (unvoicedConsonant)
        {
            gain *= PhraseSynth::consonantBoost;
        }

        // Placed at the exact (fractional) time, so that high pitches, a few samples a
        // period, keep their period instead of jumping a sample back and forth.
        for (auto at = std::max (out.base, (int) std::ceil (t - half)); at < length && at < t + half; ++at)
        {
            const auto offset = at - t;
            const auto read = mark.position + offset * speed;
            const auto below = (int) std::floor (read);

            if (below < 0 || below >= lastSource)
                continue;

            const auto fraction = (float) (read - below);
            const auto sample = x[(size_t) below] + fraction * (x[(size_t) below + 1] - x[(size_t) below]);
            out.at (at) += gain * tables.window (offset / half) * sample;
        }

        t += std::max (1.0, spacing);
    }
}
} // namespace

PhraseSynth::Part PhraseSynth::singNote (const std::vector<Note>& notes, size_t n, const PitchCurve& curve, int length, double sampleRate)
{
    const auto& note = notes[n];
    const auto& source = *note.syllable;
    const auto map = vowelMapOf (source.spoken);
    const auto vowelLength = (double) (note.vowelEnd - note.onset);
    const auto gain = note.gain;

    // From its consonant to the end of its vowel's overlap with the next note.
    const auto last = n + 1 == notes.size();
    const auto overlap = last ? 0.0 : (double) std::max (minimumOverlap, notes[n + 1].onset - notes[n + 1].consonantStart);
    const auto settle = last ? 0.0 : settleSeconds * sampleRate;
    const auto end = note.vowelEnd;
    const auto from = std::max (0, note.consonantStart - (int) std::ceil (0.05 * sampleRate));
    const auto to = std::min (length, (int) std::ceil (end + overlap + settle + 0.05 * sampleRate));
    Part part;
    part.base = from;
    part.samples.assign ((size_t) std::max (0, to - from), 0.0f);

    layGrains (part, source, note.consonantStart, note.onset, curve, sampleRate, true,
               [&] (double t) { return source.spoken.vowelStart - (note.onset - t); },
               [gain] (double, double) { return gain; });

    // The vowel runs on under the next note's consonant, fading as it comes but never
    // below a floor, and gives way only as the next vowel sets in: the line never breaks
    // between two notes. Past the vowel's end the steady middle of its ending is held, not
    // its last fading period; a final nasal is sung louder than spoken, as singers hum it.
    const auto held = voicedNear (source.marks, map.tailStart + holdShare * (map.to - map.tailStart));
    const auto coda = (double) source.spoken.codaStart;

    layGrains (part, source, note.onset, end + overlap + settle, curve, sampleRate, false,
               [&] (double t) { return t <= end ? vowelSource (map, t - note.onset, vowelLength) : held; },
               [gain, end, overlap, settle, coda] (double t, double position) {
                   const auto sung = position >= coda ? gain * codaBoost : gain;

                   if (t <= end)
                       return sung;

                   if (t <= end + overlap)
                       return sung * (float) std::max (underConsonant, std::cos (0.5 * pi * (t - end) / overlap));

                   return sung * (float) (underConsonant * std::max (0.0, 1.0 - (t - end - overlap) / settle));
               });

    // Brought to its level. How loud a grain train sounds depends on where its harmonics
    // fall among the vowel's resonances, several decibels from note to note; the level is
    // that of its typical 10 ms, the median, as a listener hears a note.
    const auto margin = std::min ((note.vowelEnd - note.onset) / 4, (int) (0.03 * sampleRate));
    const auto frame = std::max (1, (int) (0.01 * sampleRate));
    std::vector<float> frames;

    for (auto i = std::max (from, note.onset + margin); i + frame <= std::min (to, note.vowelEnd - margin); i += frame)
    {
        double sum = 0.0;

        for (int k = 0; k < frame; ++k)
            sum += (double) part.at (i + k) * part.at (i + k);

        frames.push_back ((float) std::sqrt (sum / frame));
    }

    auto typical = 0.0f;

    if (! frames.empty())
    {
        std::nth_element (frames.begin(), frames.begin() + (long) frames.size() / 2, frames.end());
        typical = frames[frames.size() / 2];
    }

    const auto correction = typical > 1.0e-6f ? std::clamp (note.level / typical, 0.1f, 10.0f) : 1.0f;
    juce::FloatVectorOperations::multiply (part.samples.data(), correction, (int) part.samples.size());
    return part;
}

PhraseSynth::Part PhraseSynth::singNotes (const std::vector<Note>& notes, size_t first, size_t last, const PitchCurve& curve, int length, double sampleRate)
{
    Part sum;

    for (auto n = first; n < last; ++n)
    {
        auto part = singNote (notes, n, curve, length, sampleRate);

        if (sum.samples.empty())
        {
            sum = std::move (part);
            continue;
        }

        // Each note's part begins after the last one's and may reach beyond it.
        if (part.end() > sum.end())
            sum.samples.resize ((size_t) (part.end() - sum.base), 0.0f);

        const auto from = std::max (part.base, sum.base);
        juce::FloatVectorOperations::add (&sum.at (from), part.samples.data() + (from - part.base), part.end() - from);
    }

    return sum;
}

std::vector<float> PhraseSynth::sing (const std::vector<Note>& notes, const PitchCurve& curve, int length, double sampleRate, const std::atomic<bool>* cancelled)
{
    std::vector<Part> parts;

    for (size_t n = 0; n < notes.size(); ++n)
    {
        if (cancelled != nullptr && cancelled->load())
            break;

        parts.push_back (singNote (notes, n, curve, length, sampleRate));
    }

    return combine (notes, parts, length, sampleRate);
}

std::vector<float> PhraseSynth::combine (const std::vector<Note>& notes, const std::vector<Part>& parts, int length, double sampleRate)
{
    std::vector<float> out ((size_t) std::max (0, length), 0.0f);

    if (notes.empty() || length <= 0)
        return out;

    for (const auto& part : parts)
    {
        const auto from = std::max (0, part.base);
        const auto to = std::min (length, part.end());

        if (to > from)
            juce::FloatVectorOperations::add (out.data() + from, part.samples.data() + (from - part.base), to - from);
    }

    // A soft attack where the phrase begins and a release over its last note's end.
    const auto attack = std::max (1, (int) (attackSeconds * sampleRate));
    const auto start = std::max (0, notes.front().consonantStart);

    for (int i = 0; i < attack && start + i < length; ++i)
        out[(size_t) (start + i)] *= (float) i / (float) attack;

    const auto& last = notes.back();
    const auto release = std::max (1, std::min ((int) (releaseSeconds * sampleRate), (int) (0.3 * (last.vowelEnd - last.onset))));

    for (int i = 0; i < release; ++i)
        if (const auto at = last.vowelEnd - release + i; at >= 0 && at < length)
            out[(size_t) at] *= 1.0f - (float) i / (float) release;

    for (auto i = (size_t) std::clamp (last.vowelEnd, 0, length); i < out.size(); ++i)
        out[i] = 0.0f;

    return out;
}
