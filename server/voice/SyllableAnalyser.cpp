#include "SyllableAnalyser.h"

#include "EnvelopeAnalyser.h"
#include "Initials.h"
#include "PitchTrack.h"
#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.141592653589793;

// Below the loudest 10 ms: the voice is looked for within this, the sound within the second.
constexpr double voiceWithin = 30.0, soundWithin = 40.0;
// A voiced run may break for this many frames (a creak, a frame YIN misses).
constexpr int voicedGap = 2;
// The sound kept after the voice ends, at most, while it is within `soundWithin`.
constexpr int longestRelease = 6;

// A voiced initial (m n l r) gives way to the vowel where the band of 1 to 4 kHz, which a
// nasal or a lateral holds low, comes within this of the vowel's; it lasts from 30 to 150 ms.
constexpr double openedWithin = 8.0;
constexpr double shortestVoicedInitial = 0.03, longestVoicedInitial = 0.15, usualVoicedInitial = 0.07;
// A final nasal begins where the same band falls this far under the vowel's and stays low.
constexpr double closedUnder = 12.0;
constexpr double shortestCoda = 0.04, longestCodaShare = 0.5, usualCodaShare = 0.25;
// A medial glide takes this share of the vowel before its ending, within these bounds.
constexpr double medialShare = 0.3, shortestMedial = 0.03, longestMedial = 0.09;
// A vowel's voice is clean where its noise share below 2 kHz is under this.
constexpr float cleanBelow2k = 0.2f;
// The vowel fades from where it is last within this of its loudest.
constexpr double fadeUnder = 6.0;

double decibels (double rms) { return 20.0 * std::log10 (std::max (rms, 1.0e-9)); }

double rmsAround (const std::vector<float>& x, int centre, int half)
{
    double sum = 0.0;
    const auto from = std::max (0, centre - half), to = std::min ((int) x.size(), centre + half);

    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];

    return to > from ? std::sqrt (sum / (to - from)) : 0.0;
}

// The level of 1 to 4 kHz around each frame, dB.
std::vector<double> midBand (const std::vector<float>& x, int offset, int hop, int frames, double rate)
{
    constexpr int size = 1024;
    const RealFft fft (size);
    RealFft::Buffer<float> frame ((size_t) size);
    RealFft::Buffer<std::complex<float>> spectrum ((size_t) fft.bins());
    std::vector<double> levels;
    const auto from = (int) (1000.0 * size / rate), to = (int) (4000.0 * size / rate);

    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < size; ++i)
        {
            const auto at = offset + f * hop - size / 2 + i;
            const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / size);
            frame[(size_t) i] = at >= 0 && at < (int) x.size() ? (float) (w * x[(size_t) at]) : 0.0f;
        }

        fft.forward (frame.data(), spectrum.data());
        double power = 0.0;

        for (int k = from; k <= to; ++k)
            power += std::norm (spectrum[(size_t) k]);

        levels.push_back (10.0 * std::log10 (power + 1.0e-18));
    }

    return levels;
}

double median (std::vector<double> values, double otherwise)
{
    if (values.empty())
        return otherwise;

    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The recording split into the noise bands, each by a mask with raised-cosine edges on
// one transform of the whole.
std::vector<std::vector<float>> bandPassed (const std::vector<float>& x, double rate)
{
    auto size = 2;

    while (size < (int) x.size())
        size *= 2;

    const RealFft fft (size);
    RealFft::Buffer<float> time ((size_t) size, 0.0f);
    RealFft::Buffer<std::complex<float>> spectrum ((size_t) fft.bins()), masked ((size_t) fft.bins());
    std::copy (x.begin(), x.end(), time.begin());
    fft.forward (time.data(), spectrum.data());
    std::vector<std::vector<float>> bands;
    constexpr double edge = 200.0; // Hz over which a band's edge falls

    for (int b = 0; b < RecordedSyllable::bands; ++b)
    {
        const double low = RecordedSyllable::bandEdges[(size_t) b], high = RecordedSyllable::bandEdges[(size_t) b + 1];

        for (int k = 0; k < fft.bins(); ++k)
        {
            const auto hz = k * rate / size;
            const auto rise = b == 0 ? 1.0 : std::clamp ((hz - low + edge / 2) / edge, 0.0, 1.0);
            const auto fall = std::clamp ((high + edge / 2 - hz) / edge, 0.0, 1.0);
            const auto gain = (0.5 - 0.5 * std::cos (pi * rise)) * (0.5 - 0.5 * std::cos (pi * fall));
            masked[(size_t) k] = spectrum[(size_t) k] * (float) gain;
        }

        fft.inverse (masked.data(), time.data());
        bands.emplace_back (time.begin(), time.begin() + (long) x.size());
    }

    return bands;
}

// The best normalised correlation of the signal with itself about a period later, over
// three periods: 1 where it repeats, near 0 where it is noise.
double periodicityAt (const std::vector<float>& y, int centre, double period)
{
    const auto length = (int) std::lround (3.0 * period);
    const auto from = centre - length / 2 - (int) (period / 2);
    auto best = 0.0;

    for (auto lag = (int) std::floor (0.97 * period); lag <= (int) std::ceil (1.03 * period); ++lag)
    {
        double sum = 0.0, a = 0.0, b = 0.0;

        for (int i = std::max (0, from); i < std::min ((int) y.size() - lag, from + length); ++i)
        {
            const double p = y[(size_t) i], q = y[(size_t) (i + lag)];
            sum += p * q;
            a += p * p;
            b += q * q;
        }

        if (a * b > 1.0e-20)
            best = std::max (best, sum / std::sqrt (a * b));
    }

    return best;
}
} // namespace

std::string SyllableAnalyser::finalOf (const std::string& name)
{
    const auto initial = Initials::of (juce::String (name) + "1").toStdString();
    auto rest = name.substr (initial.size());

    if (initial.empty() && ! rest.empty() && rest[0] == 'y')
        rest = rest.rfind ("yi", 0) == 0 ? "i" + rest.substr (2) : rest.rfind ("yu", 0) == 0 ? "v" + rest.substr (2)
                                                                                             : "i" + rest.substr (1);
    else if (initial.empty() && ! rest.empty() && rest[0] == 'w')
        rest = rest.rfind ("wu", 0) == 0 ? "u" + rest.substr (2) : "u" + rest.substr (1);
    else if ((initial == "j" || initial == "q" || initial == "x") && ! rest.empty() && rest[0] == 'u')
        rest = "v" + rest.substr (1);

    // The spellings that leave out a vowel.
    if (rest == "iu")
        return "iou";
    if (rest == "ui")
        return "uei";
    if (rest == "un")
        return "uen";
    return rest;
}

bool SyllableAnalyser::hasMedial (const std::string& name)
{
    const auto final = finalOf (name);
    return final.size() > 1 && std::string ("iuv").find (final[0]) != std::string::npos && std::string ("aeiouv").find (final[1]) != std::string::npos;
}

bool SyllableAnalyser::hasNasalCoda (const std::string& name)
{
    const auto final = finalOf (name);
    const auto nasal = final.size() >= 2 && final.back() == 'n' ? 1 : final.size() >= 3 && final.compare (final.size() - 2, 2, "ng") == 0 ? 2
                                                                                                                                          : 0;
    return nasal > 0 && final.size() > (size_t) nasal && std::string ("aeiouv").find (final[final.size() - (size_t) nasal - 1]) != std::string::npos;
}

RecordedSyllable SyllableAnalyser::analyse (const std::vector<float>& x, double rate, const std::string& name)
{
    RecordedSyllable s;
    s.name = name;
    s.hop = std::max (1, (int) std::lround (hopSeconds * rate));
    const auto hop = s.hop;
    const auto kind = Initials::kindOf (juce::String (name) + "1");
    s.initial = (int) kind;
    s.voicedInitial = kind == Initials::Kind::voiced;

    // Every frame of the whole recording: its level, its pitch, its 1 to 4 kHz band.
    const auto pitch = PitchTrack::of (x, rate, hop);
    const auto total = (int) pitch.size();
    std::vector<double> level;

    for (int f = 0; f < total; ++f)
        level.push_back (decibels (rmsAround (x, f * hop, hop)));

    const auto peak = *std::max_element (level.begin(), level.end());
    const auto voiced = [&] (int f) { return f >= 0 && f < total && pitch[(size_t) f].frequency > 0.0 && level[(size_t) f] > peak - voiceWithin; };

    // The longest voiced run, bridging short gaps.
    auto voiceStart = 0, voiceEnd = 0;

    for (int f = 0; f < total;)
    {
        if (! voiced (f))
        {
            ++f;
            continue;
        }

        auto end = f + 1;

        for (auto gap = 0; end < total && gap <= voicedGap; ++end)
            gap = voiced (end) ? 0 : gap + 1;

        while (end > f + 1 && ! voiced (end - 1))
            --end;

        if (end - f > voiceEnd - voiceStart)
        {
            voiceStart = f;
            voiceEnd = end;
        }

        f = end;
    }

    if (voiceEnd <= voiceStart)
    {
        voiceStart = 0;
        voiceEnd = total;
    }

    // An unvoiced initial is the sound before the voice; other syllables start with the
    // voice (a breath before it would be sung as noise on the note), and every one ends
    // with its release.
    const auto unvoicedInitial = kind == Initials::Kind::stop || kind == Initials::Kind::affricate || kind == Initials::Kind::fricative;
    auto first = voiceStart;

    if (unvoicedInitial)
        while (first > 0 && level[(size_t) first - 1] > peak - soundWithin)
            --first;

    auto last = voiceEnd;

    while (last < std::min (total, voiceEnd + longestRelease) && level[(size_t) last] > peak - soundWithin)
        ++last;

    const auto from = first * hop;
    const std::vector<float> y (x.begin() + std::min ((int) x.size(), from), x.begin() + std::min ((int) x.size(), last * hop));
    s.length = (int) y.size();
    s.offset = from;
    const auto frames = std::max (1, s.length / hop + 1);
    const auto mid = midBand (x, from, hop, frames, rate);
    const auto at = [&] (int frame) { return std::clamp ((frame - first) * hop, 0, s.length); };

    // The vowel's 1 to 4 kHz level, away from its edges.
    std::vector<double> vowelMid;

    for (auto f = voiceStart + (voiceEnd - voiceStart) / 4; f < voiceEnd - (voiceEnd - voiceStart) / 4; ++f)
        vowelMid.push_back (mid[(size_t) std::clamp (f - first, 0, frames - 1)]);

    const auto opened = median (vowelMid, -200.0);

    // The initial.
    if (unvoicedInitial)
        s.vowelStart = at (voiceStart);
    else if (s.voicedInitial)
    {
        const auto earliest = voiceStart + (int) std::lround (shortestVoicedInitial / hopSeconds), latest = voiceStart + (int) std::lround (longestVoicedInitial / hopSeconds);
        auto open = voiceStart + (int) std::lround (usualVoicedInitial / hopSeconds);

        for (auto f = earliest; f <= std::min (latest, voiceEnd - 1); ++f)
            if (mid[(size_t) std::clamp (f - first, 0, frames - 1)] >= opened - openedWithin)
            {
                open = f;
                break;
            }

        s.vowelStart = at (std::min (open, voiceStart + (voiceEnd - voiceStart) / 2));
    }
    else
        s.vowelStart = 0;

    s.consonant.assign (y.begin(), y.begin() + (unvoicedInitial ? s.vowelStart : 0));

    // A final nasal: from where the band falls and stays low, within bounds.
    const auto vowelFrom = first + s.vowelStart / hop;
    s.codaStart = s.length;

    if (hasNasalCoda (name))
    {
        auto closed = voiceEnd;

        while (closed > vowelFrom && mid[(size_t) std::clamp (closed - 1 - first, 0, frames - 1)] < opened - closedUnder)
            --closed;

        const auto vowel = voiceEnd - vowelFrom;
        auto coda = voiceEnd - closed;
        const auto shortest = std::max ((int) std::lround (shortestCoda / hopSeconds), (int) (0.2 * vowel));

        if (coda < shortest)
            coda = std::max (shortest, (int) (usualCodaShare * vowel));

        coda = std::min (coda, (int) (longestCodaShare * vowel));
        s.codaStart = at (voiceEnd - coda);
    }

    const auto vowelEnd = std::min (s.codaStart, at (voiceEnd));
    s.mainVowelStart = s.vowelStart;

    if (hasMedial (name))
        s.mainVowelStart = s.vowelStart + std::clamp ((int) (medialShare * (vowelEnd - s.vowelStart)), (int) (shortestMedial * rate), (int) (longestMedial * rate));

    s.mainVowelStart = std::min (s.mainVowelStart, vowelEnd);

    // Frame by frame over the kept sound, measured in the whole recording: a frame at the
    // kept sound's edge must not see the edge as a step.
    std::vector<double> frequencies;
    std::vector<double> heard;

    for (int f = 0; f < frames; ++f)
        if (const auto hz = pitch[(size_t) std::min (total - 1, first + f)].frequency; hz > 0.0)
            heard.push_back (hz);

    const auto typical = median (heard, 220.0);
    const auto bands = bandPassed (x, rate);

    for (int f = 0; f < frames; ++f)
    {
        const auto& p = pitch[(size_t) std::min (total - 1, first + f)];
        const auto isVoiced = p.frequency > 0.0 && f * hop >= (unvoicedInitial ? s.vowelStart : 0);
        const auto hz = isVoiced ? p.frequency : typical;
        frequencies.push_back (hz);
        s.frequencies.push_back (isVoiced ? (float) hz : 0.0f);
        s.levels.push_back ((float) rmsAround (x, from + f * hop, std::max (hop, (int) std::ceil (rate / hz))));

        for (const auto& band : bands)
            s.aperiodicity.push_back (isVoiced ? (float) std::clamp (1.0 - periodicityAt (band, from + f * hop, rate / hz), 0.001, 1.0) : 1.0f);
    }

    // After a fricative or an affricate the vowel is steady only once its voice is clean
    // below 2 kHz: the consonant's noise lingers into the voicing for a few tens of
    // milliseconds, which are sung at their own speed, never stretched over a long note.
    if (kind == Initials::Kind::fricative || kind == Initials::Kind::affricate)
    {
        for (auto f = s.vowelStart / hop; f < frames && f * hop < std::min (vowelEnd, s.vowelStart + (int) (longestMedial * rate)); ++f)
        {
            const auto* noise = s.aperiodicity.data() + (size_t) f * RecordedSyllable::bands;

            if (noise[0] < cleanBelow2k && noise[1] < cleanBelow2k)
                break;

            s.mainVowelStart = std::max (s.mainVowelStart, (f + 1) * hop);
        }
    }

    s.cepstra = EnvelopeAnalyser::cepstra (x, from, hop, frequencies, rate);

    // An open vowel's first resonance lies well above the speaker's pitch, and her source's
    // glottal formant stands apart below it: sung at another pitch it would be a resonance
    // of no vowel, so it is taken out, by one correction for the whole syllable (taken from
    // its steady part), so no frame moves against the next. A close vowel's first resonance
    // is at her pitch itself and stays.
    if (const auto final = finalOf (name); ! final.empty())
    {
        const auto main = hasMedial (name) ? final[1] : final[0];

        if (main == 'a' || main == 'o' || main == 'e')
        {
            std::vector<float> mean ((size_t) EnvelopeAnalyser::bins, 0.0f), envelope ((size_t) EnvelopeAnalyser::bins);
            auto count = 0;

            for (int f = 0; f < frames; ++f)
                if (f * hop >= s.mainVowelStart && f * hop < vowelEnd && s.frequencies[(size_t) f] > 0.0f)
                {
                    EnvelopeAnalyser::logEnvelope (x, from + f * hop, frequencies[(size_t) f], rate, envelope.data());

                    for (size_t k = 0; k < mean.size(); ++k)
                        mean[k] += envelope[k];

                    ++count;
                }

            for (auto& value : mean)
                value /= (float) std::max (1, count);

            if (const auto correction = EnvelopeAnalyser::glottalFormantCorrection (mean.data(), typical, rate); count > 0 && ! correction.empty())
            {
                std::vector<float> shift (MelCepstrum::size);
                MelCepstrum::fromLogAmplitude (correction.data(), EnvelopeAnalyser::bins, shift.data());

                for (int f = 0; f < frames; ++f)
                    for (int m = 0; m < MelCepstrum::size; ++m)
                        s.cepstra[(size_t) (f * MelCepstrum::size + m)] += shift[(size_t) m];
            }
        }
    }

    // The loudest 10 ms of the vowel, where it fades, and its steady part's median level.
    std::vector<double> steady;
    auto loudest = 0.0;

    for (auto i = s.vowelStart; i + hop <= vowelEnd; i += hop)
        loudest = std::max (loudest, rmsAround (x, from + i + hop, hop));

    s.level = (float) loudest;
    s.decayStart = vowelEnd;

    for (auto i = vowelEnd - hop; i > s.mainVowelStart; i -= hop)
        if (decibels (rmsAround (x, from + i, hop)) >= decibels (loudest) - fadeUnder)
        {
            s.decayStart = std::min (vowelEnd, i + hop);
            break;
        }

    for (int f = 0; f < frames; ++f)
        if (f * hop >= s.mainVowelStart && f * hop < std::min (s.decayStart, s.codaStart))
            steady.push_back (s.levels[(size_t) f]);

    s.sustainLevel = (float) median (steady, loudest);
    return s;
}
