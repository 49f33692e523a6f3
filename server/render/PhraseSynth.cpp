#include "PhraseSynth.h"

#include "ConsonantSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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

VowelMap vowelMapOf (const SourceSyllable& s, double rate)
{
    const auto total = (double) s.length;
    const auto from = (double) s.vowelStart;
    const auto headEnd = std::clamp (s.mainVowelStart + mainVowelLead * rate, from, total);
    double tailStart, to;

    if (s.codaStart < s.length)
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

// Under the next note's consonant a vowel fades no lower than this, and then gives way
// over the next vowel's first moments.
constexpr double underConsonant = 0.5;
constexpr double settleSeconds = 0.05;

// Under an unvoiced consonant the voice goes on softly and thins to its lowest harmonics,
// as voicing does while the glottis opens and the mouth closes for it, so the line does not
// break and the consonant's noise is heard clear of it: down to this level over the first
// part of the consonant, through a low-pass falling from the first frequency to the second.
constexpr double underUnvoiced = 0.15, unvoicedFadeShare = 0.25;
constexpr double openLowpass = 8000.0, closedLowpass = 800.0;
constexpr double closingSeconds = 0.04;

// Where in its ending a vowel is held under the next consonant, and how much louder a final
// nasal is sung than it was read.
constexpr double holdShare = 0.5;
constexpr float codaBoost = 1.8f;

// The loudest 10 ms of a note at most this many times its typical level.
constexpr float loudestOverTypical = 4.0f;

// Two vowels meeting without a consonant between them cross over this long, as one moves
// into the other (and a voiced consonant lasts at least as long).
constexpr double minimumOverlapSeconds = 0.04;

// A consonant cut shorter than recorded fades in over this long, and every one gives way
// to its vowel over as long.
constexpr double consonantFadeSeconds = 0.003;

double frequencyOf (double pitch) { return 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0); }

bool unvoiced (Initials::Kind kind) { return kind == Initials::Kind::stop || kind == Initials::Kind::affricate || kind == Initials::Kind::fricative; }

// The RMS of 10 ms frames of the part between two positions.
std::vector<float> frameLevels (PhraseSynth::Part& part, int from, int to, double sampleRate)
{
    const auto frame = std::max (1, (int) (0.01 * sampleRate));
    std::vector<float> frames;

    for (auto i = std::max (from, part.base); i + frame <= std::min (to, part.end()); i += frame)
    {
        double sum = 0.0;

        for (int k = 0; k < frame; ++k)
            sum += (double) part.at (i + k) * part.at (i + k);

        frames.push_back ((float) std::sqrt (sum / frame));
    }

    return frames;
}

// The median of them: a note's level as a listener hears it.
float typicalLevel (PhraseSynth::Part& part, int from, int to, double sampleRate)
{
    auto frames = frameLevels (part, from, to, sampleRate);

    if (frames.empty())
        return 0.0f;

    std::nth_element (frames.begin(), frames.begin() + (long) frames.size() / 2, frames.end());
    return frames[frames.size() / 2];
}
} // namespace

PhraseSynth::Part PhraseSynth::singNote (const std::vector<Note>& notes, size_t n, const Line& line, int length, double sampleRate)
{
    const auto& note = notes[n];
    const auto& source = *note.syllable;
    const auto& spectrum = source.spectrum;
    const auto map = vowelMapOf (source, sampleRate);
    const auto vowelLength = (double) (note.vowelEnd - note.onset);

    // From its consonant to the end of its vowel's overlap with the next note.
    const auto last = n + 1 == notes.size();
    const auto overlap = last ? 0.0 : std::max (minimumOverlapSeconds * sampleRate, (double) (notes[n + 1].onset - notes[n + 1].consonantStart));
    const auto settle = last ? 0.0 : settleSeconds * sampleRate;
    const auto closing = ! last && unvoiced (notes[n + 1].syllable->initial);
    const auto end = note.vowelEnd;
    const auto voicedFrom = source.voicedInitial ? note.consonantStart : note.onset;
    const auto voicedTo = end + overlap + settle;
    const auto from = std::max (0, note.consonantStart - PulseSynth::lead);
    const auto to = std::min (length, (int) std::ceil (voicedTo) + PulseSynth::tail);
    Part part;
    part.base = from;
    part.samples.assign ((size_t) std::max (0, to - from), 0.0f);

    // The vowel runs on under the next note's consonant, fading as it comes but never
    // below a floor, and gives way only as the next vowel sets in: the line never breaks
    // between two notes. Past the vowel's end the steady middle of its ending is held, not
    // its last fading moment; a final nasal is sung louder than spoken, as singers hum it.
    const auto held = map.tailStart + holdShare * (map.to - map.tailStart);

    // A vowel another note follows is sung to where its ending is held, so it goes on from
    // there without a jump.
    auto sungMap = map;

    if (! last)
    {
        sungMap.to = held;
        sungMap.tailStart = std::min (sungMap.tailStart, held);
    }
    const auto coda = (double) source.codaStart;

    // A sung vowel holds its loudness where the spoken one swells and fades, and keeps the
    // shape of the voice's own onset, raised no more than four times: a singer's voice sets
    // in quicker after a consonant than a reader's.
    const auto steady = [&] (double position) {
        const auto spokenLevel = spectrum.level (spectrum.frameAt (position));
        const auto evened = std::clamp (source.sustainLevel / std::max (1.0e-6f, spokenLevel), 0.25f, 4.0f);
        return (position >= coda ? codaBoost : 1.0f) * evened;
    };

    // Under the next consonant: from the held ending's level down to the floor, which is
    // the vowel's own level times the floor (a hummed nasal is no louder there), and out as
    // the next vowel sets in.
    const auto heldGain = steady (held);
    const auto floorLevel = closing ? underUnvoiced : underConsonant;
    const auto fadeLength = closing ? unvoicedFadeShare * overlap : overlap;
    const auto gainAt = [&] (double t, double position) {
        if (t <= end)
            return steady (position);

        if (t <= end + overlap)
            return (float) std::max (floorLevel, heldGain * std::cos (0.5 * pi * std::min (1.0, (t - end) / fadeLength)));

        return (float) (floorLevel * std::max (0.0, 1.0 - (t - end - overlap) / settle));
    };

    PulseSynth synth (spectrum, note.voice, sampleRate, note.seed);
    const auto& pulses = line.pulses;

    for (auto p = std::lower_bound (pulses.begin(), pulses.end(), (double) voicedFrom); p != pulses.end() && *p < voicedTo; ++p)
    {
        const auto t = *p;
        PulseSynth::Pulse pulse;
        pulse.time = t;
        pulse.frequency = frequencyOf (line.curve.pitchAt (t / sampleRate));

        // The drawn curves move the note's own breath and tension pulse by pulse.
        if (const auto& lanes = line.lanes; ! lanes.breathiness.isEmpty() || ! lanes.tension.isEmpty())
        {
            const auto at = line.origin + t / sampleRate;
            pulse.breathiness = ExpressionLanes::moved (note.voice.breathiness, lanes.breathiness, at);
            pulse.tension = ExpressionLanes::moved (note.voice.tension, lanes.tension, at);
        }

        if (t < note.onset)
        {
            // A voiced initial, its recorded frames spread over its sung length.
            const auto share = (t - note.consonantStart) / std::max (1, note.onset - note.consonantStart);
            pulse.frame = share * source.vowelStart / spectrum.hop();
        }
        else
        {
            const auto position = t <= end ? vowelSource (sungMap, t - note.onset, vowelLength) : held;
            pulse.frame = position / spectrum.hop();
            pulse.gain = gainAt (t, position);

            if (closing && t > end)
                pulse.lowpass = openLowpass * std::pow (closedLowpass / openLowpass, std::min (1.0, (t - end) / (closingSeconds * sampleRate)));
        }

        synth.add (pulse, part.samples.data(), part.base, (int) part.samples.size());
    }

    // Brought to its level. How loud a voice sounds depends on where its harmonics fall
    // among the vowel's resonances, several decibels from note to note; the level is that
    // of its typical 10 ms, the median, as a listener hears a note.
    const auto margin = std::min ((note.vowelEnd - note.onset) / 4, (int) (0.03 * sampleRate));
    const auto typical = typicalLevel (part, note.onset + margin, note.vowelEnd - margin, sampleRate);
    auto correction = typical > 1.0e-9f ? note.level / typical : 1.0f;

    // Nothing of it, though, more than 12 dB over that level: a glide through a resonance
    // the vowel's own harmonics miss (a leap of octaves, a note far above the voice) would
    // otherwise ring out over the whole song.
    const auto levels = frameLevels (part, part.base, part.end(), sampleRate);

    if (const auto loudest = levels.empty() ? 0.0f : *std::max_element (levels.begin(), levels.end()); loudest * correction > loudestOverTypical * note.level)
        correction = loudestOverTypical * note.level / loudest;
    juce::FloatVectorOperations::multiply (part.samples.data(), correction, (int) part.samples.size());

    // An unvoiced initial: its recorded noise or burst at its sung length, ending where the
    // vowel begins; a stop at the balance with the vowel it was recorded with, a fricative's
    // or an affricate's noise at a singer's level against the vowel.
    if (const auto sungLength = note.onset - note.consonantStart; ! source.voicedInitial && ! source.consonant.empty() && sungLength > 0)
    {
        juce::Random random ((juce::int64) note.seed);
        const auto sung = ConsonantSynth::sing (source.consonant, source.initial, sungLength, sampleRate, random);
        const auto fade = std::max (1, std::min ((int) (consonantFadeSeconds * sampleRate), sungLength / 4));
        auto gain = note.gain;

        if (const auto level = Initials::sungLevel (note.pinyin); level.has_value())
            if (const auto noise = ConsonantSynth::noiseLevel (source.consonant, sampleRate); noise > 0.0f)
                gain = std::clamp (note.level * juce::Decibels::decibelsToGain ((float) *level) / noise, 0.5f * gain, 8.0f * gain);

        for (int i = 0; i < sungLength; ++i)
            if (const auto at = note.consonantStart + i; at >= part.base && at < part.end())
                part.at (at) += gain * sung[(size_t) i] * std::min ({ 1.0f, (float) i / (float) fade, (float) (sungLength - i) / (float) fade });
    }

    return part;
}

PhraseSynth::Part PhraseSynth::singNotes (const std::vector<Note>& notes, size_t first, size_t last, const Line& line, int length, double sampleRate)
{
    Part sum;

    for (auto n = first; n < last; ++n)
    {
        auto part = singNote (notes, n, line, length, sampleRate);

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
