#include "PulseSynth.h"

#include "GlottalSource.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr int size = SyllableEnvelopes::fftSize;
constexpr int bins = SyllableEnvelopes::bins;

// Pulses keep one loudness per harmonic at every pitch: their amplitude follows the period.
constexpr double referenceHz = 100.0;

// Cycle-to-cycle variation of the pulses' amplitude (shimmer), as a share.
constexpr float shimmer = 0.03f;

// A syllable read alone is spoken softly; sung, a voice takes more effort, and its spectrum
// falls less steeply above its first resonances (Sundberg; Traunmüller and Eriksson): the
// read envelopes rise this many dB an octave from the first frequency to the second.
constexpr double effortPerOctave = 2.0, effortFrom = 250.0, effortTo = 4000.0;

// The recordings measure cleaner than the voices were: the encoder dropped the faint noise
// between strong harmonics, which they mask. This share of noise (-19 dB) is given back in
// every band.
constexpr float maskedNoise = 0.012f;

// At breathiness 0.5 the recordings' noise as it is; breathiness 0 and 1 divide and multiply
// it by this.
constexpr double breathRange = 4.0;

// A voice is steadier and less breathy the higher it sings (the folds close more firmly):
// above this frequency shimmer falls with the square root of the fundamental, breath with
// its fourth root, and from four times it as the fundamental itself besides.
constexpr double breathyBelowHz = 200.0;

// e^(-j 2 pi k lead / size): the delay that leaves room for the pulse's opening phase.
const std::vector<std::complex<float>>& leadDelay()
{
    static const auto table = [] {
        std::vector<std::complex<float>> t ((size_t) bins);

        for (int k = 0; k < bins; ++k)
            t[(size_t) k] = std::polar (1.0f, (float) (-2.0 * pi * k * PulseSynth::lead / size));

        return t;
    }();

    return table;
}

// The first and second peaks of an envelope (Hz), or zeros when it has no first peak below
// 1.2 kHz. A recorded envelope ripples between its resonances: a second peak stands this
// far (natural log, 6 dB) above the valley after the first.
constexpr float resonanceProminence = 0.69f;

std::pair<double, double> lowestResonance (const float* envelope, double binHz)
{
    std::pair<double, double> found { 0.0, 0.0 };
    auto valley = 0.0f; // the lowest point since the first peak

    for (int k = std::max (2, (int) (150.0 / binHz)); k + 1 < bins && k * binHz < 4000.0; ++k)
    {
        valley = std::min (valley, envelope[k]);

        if (! (envelope[k] >= envelope[k - 1] && envelope[k] > envelope[k + 1]))
            continue;

        if (found.first == 0.0)
        {
            if (k * binHz > 1200.0)
                return {};

            found.first = k * binHz;
            valley = envelope[k];
        }
        else if (k * binHz > found.first + 200.0 && envelope[k] - valley > resonanceProminence)
        {
            found.second = k * binHz;
            return found;
        }
    }

    return {};
}

// Gaussian noise and a Hann window, looked up: computing them for every sample of every
// pulse took a quarter of a phrase's time. The noise is read from a random place for each
// pulse; the table is long enough (0.7 s at 22 kHz) never to be heard repeating.
class Tables
{
public:
    static constexpr int noiseLength = 1 << 14;
    static constexpr int windowLength = 4096;

    Tables()
    {
        juce::Random random (0x5eed);

        for (auto& value : noise)
        {
            // Box and Muller.
            const auto u = std::max (1.0e-7, random.nextDouble()), v = random.nextDouble();
            value = (float) (std::sqrt (-2.0 * std::log (u)) * std::cos (2.0 * pi * v));
        }

        for (int i = 0; i <= windowLength; ++i)
            hann[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / windowLength));
    }

    // x from 0 to 1.
    float window (double x) const
    {
        const auto at = std::clamp (x, 0.0, 1.0) * windowLength;
        const auto below = std::min (windowLength - 1, (int) at);
        return hann[(size_t) below] + (float) (at - below) * (hann[(size_t) below + 1] - hann[(size_t) below]);
    }

    std::array<float, noiseLength> noise {};
    std::array<float, windowLength + 1> hann {};
};

// Made on the first render, not when the program starts.
const Tables& tables()
{
    static const Tables made;
    return made;
}

float gaussian (juce::Random& random) { return tables().noise[(size_t) random.nextInt (Tables::noiseLength)]; }
} // namespace

PulseSynth::PulseSynth (const SyllableEnvelopes& syllableSpectrum, Voice voiceToSing, double sampleRate, juce::uint64 seed)
    : spectrum (syllableSpectrum)
    , voice (voiceToSing)
    , rate (sampleRate)
    , random ((juce::int64) seed)
    , tracts ((size_t) syllableSpectrum.frames())
    , source ((size_t) bins)
    , neutral ((size_t) bins)
    , work ((size_t) bins)
    , noiseSpectrum ((size_t) bins)
    , samples ((size_t) size)
    , heard ((size_t) bins)
    , sampled ((size_t) bins)
    , envelope ((size_t) bins)
    , noiseShare ((size_t) bins)
    , bandOfBin ((size_t) bins)
    , effort ((size_t) bins, 0.0f)
{
    // The log gain a singer's effort adds at each bin.
    for (int k = 1; k < bins; ++k)
        effort[(size_t) k] = (float) (effortPerOctave * std::log2 (std::clamp (k * rate / size, effortFrom, effortTo) / effortFrom) * std::log (10.0) / 20.0);

    // Each bin between the centres of two noise bands.
    std::array<double, RecordedSyllable::bands> centres {};

    for (int band = 0; band < RecordedSyllable::bands; ++band)
        centres[(size_t) band] = 0.5 * (RecordedSyllable::bandEdges[(size_t) band] + RecordedSyllable::bandEdges[(size_t) band + 1]);

    for (int k = 0; k < bins; ++k)
    {
        const auto hz = k * rate / size;
        auto band = 0;

        while (band + 1 < RecordedSyllable::bands && centres[(size_t) band + 1] <= hz)
            ++band;

        const auto next = std::min (band + 1, RecordedSyllable::bands - 1);
        const auto fraction = next > band ? std::clamp ((hz - centres[(size_t) band]) / (centres[(size_t) next] - centres[(size_t) band]), 0.0, 1.0) : 0.0;
        bandOfBin[(size_t) k] = { band, (float) fraction };
    }
}

const std::complex<float>* PulseSynth::tractOf (int frame)
{
    auto& tract = tracts[(size_t) frame];

    if (! tract.empty())
        return tract.data();

    // The warped log envelope, its real cepstrum folded onto positive quefrencies, and back:
    // the minimum-phase response with that envelope.
    spectrum.logAmplitude (frame, envelope.data());
    const auto binHz = rate / size;
    const auto firstFormant = voice.firstFormantFloor > 0.0 ? lowestResonance (envelope.data(), binHz) : std::pair<double, double> {};

    // Raised to the floor (a singer's tuning of the first resonance to a high note), the
    // first formant moves alone: below it the frequencies stretch, between it and the second
    // they close up, from the second on nothing moves. A note so high that the first would
    // pass the second takes the second along: the frequencies close up to four times the
    // note instead (the vowel is no longer told apart up there, by singers either).
    const auto first = firstFormant.first * voice.warp, second = firstFormant.second * voice.warp;
    const auto tuned = voice.firstFormantFloor;
    const auto upper = tuned < 0.8 * second ? second : std::min (0.5 * rate, 4.0 * tuned);
    const auto tune = firstFormant.first > 0.0 && tuned > first && upper > tuned;
    const auto untuned = [&] (double f) {
        if (! tune || f >= upper)
            return f;

        return f <= tuned ? f * first / tuned : first + (f - tuned) * (upper - first) / (upper - tuned);
    };

    for (int k = 0; k < bins; ++k)
    {
        const auto from = std::min ((double) bins - 1, untuned (k * binHz) / binHz / voice.warp);
        const auto below = std::min (bins - 2, (int) from);
        const auto fraction = (float) (from - below);
        work[(size_t) k] = { envelope[(size_t) below] + fraction * (envelope[(size_t) below + 1] - envelope[(size_t) below]) + effort[(size_t) k], 0.0f };
    }

    fft.inverse (work.data(), samples.data());

    for (int n = 1; n < size / 2; ++n)
        samples[(size_t) n] *= 2.0f;

    std::fill (samples.begin() + size / 2 + 1, samples.end(), 0.0f);
    fft.forward (samples.data(), work.data());
    tract.resize ((size_t) bins);

    for (int k = 0; k < bins; ++k)
        tract[(size_t) k] = std::exp (work[(size_t) k]);

    return tract.data();
}

void PulseSynth::add (const Pulse& pulse, float* out, int base, int count)
{
    const auto last = spectrum.frames() - 1;
    const auto position = std::clamp (pulse.frame, 0.0, (double) last);
    const auto first = std::min ((int) position, last);
    const auto second = std::min (first + 1, last);
    const auto share = (float) (position - first);
    const auto* a = tractOf (first);
    const auto* b = tractOf (second);
    const auto tension = std::clamp (pulse.tension.value_or (voice.tension), 0.0, 1.0);
    const auto breathiness = std::clamp (pulse.breathiness.value_or (voice.breathiness), 0.0, 1.0);

    // The source against the voice's own (tension 0.5), whose colour the recorded envelopes
    // already hold: tension tilts it, and its phase is a glottal pulse's. Sung as it is, the
    // source is divided by its own magnitude.
    GlottalSource::spectrum (pulse.frequency, tension, pulse.lowpass, rate / size, bins, source.data());
    const auto asItIs = std::abs (tension - 0.5) < 1.0e-6 && pulse.lowpass <= 0.0;

    if (! asItIs)
        GlottalSource::spectrum (pulse.frequency, 0.5, 0.0, rate / size, bins, neutral.data());

    const auto& by = asItIs ? source : neutral;

    for (int k = 0; k < bins; ++k)
        source[(size_t) k] /= std::max (1.0e-20f, std::sqrt (std::norm (by[(size_t) k])));

    // Breath: noise over about two periods around the pulse, of unit energy a bin, for
    // the source's share of it to shape.
    const auto period = rate / pulse.frequency;
    const auto span = std::clamp ((int) std::lround (2.0 * period), 8, size / 2);
    std::fill (samples.begin(), samples.end(), 0.0f);
    double energy = 0.0;
    const auto& table = tables();
    const auto* noise = table.noise.data() + random.nextInt (Tables::noiseLength - span);

    for (int i = 0; i < span; ++i)
    {
        const auto w = table.window ((i + 0.5) / span);
        samples[(size_t) (lead - span / 2 + i)] = w * noise[i];
        energy += (double) w * w;
    }

    fft.forward (samples.data(), noiseSpectrum.data());
    const auto noiseScale = 1.0f / (float) std::sqrt (energy);

    // The fraction of a sample the pulse falls after a whole one, as a linear phase.
    const auto whole = (int) std::floor (pulse.time);
    // Bin k turns by e^(-j 2 pi k f / size), made of two short tables (k = 32 h + l), so no
    // bin waits on the one before it.
    const auto offset = pulse.time - whole;
    std::array<std::complex<float>, 33> turnLow, turnHigh;

    for (size_t i = 0; i < turnLow.size(); ++i)
    {
        turnLow[i] = std::polar (1.0f, (float) (-2.0 * pi * offset * (double) i / size));
        turnHigh[i] = std::polar (1.0f, (float) (-2.0 * pi * offset * 32.0 * (double) i / size));
    }

    const auto steadier = (float) std::min (1.0, std::sqrt (breathyBelowHz / pulse.frequency));
    const auto lessBreathy = std::min (1.0, std::pow (breathyBelowHz / pulse.frequency, 0.25)) * std::min (1.0, 4.0 * breathyBelowHz / pulse.frequency);

    // The recording's noise share in each band, between the two frames, as breathy as the
    // note is sung; between band centres it goes from one band's to the next.
    const auto breath = (float) (voice.breath * lessBreathy * std::pow (breathRange, 2.0 * (breathiness - 0.5)) * (1.5 - tension));
    const auto* noisyA = spectrum.aperiodicity (first);
    const auto* noisyB = spectrum.aperiodicity (second);
    std::array<float, RecordedSyllable::bands> bandShare {};

    for (int band = 0; band < RecordedSyllable::bands; ++band)
        bandShare[(size_t) band] = std::min (1.0f, breath * (maskedNoise + (1.0f - share) * noisyA[band] + share * noisyB[band]));

    for (int k = 0; k < bins; ++k)
    {
        const auto [band, fraction] = bandOfBin[(size_t) k];
        noiseShare[(size_t) k] = bandShare[(size_t) band] + fraction * (bandShare[(size_t) std::min (band + 1, RecordedSyllable::bands - 1)] - bandShare[(size_t) band]);
    }

    const auto amplitude = pulse.gain * (float) (referenceHz / pulse.frequency) * (1.0f + steadier * shimmer * gaussian (random));
    const auto& delay = leadDelay();

    // The voice as heard: its spectrum where the harmonics sample it, joined between them.
    // Breath is a share of that in every band, so where the harmonics miss a resonance (a
    // high note under a low first formant) the noise does not sound it on its own.
    const auto binsPerHarmonic = pulse.frequency * size / rate;

    for (int k = 0; k < bins; ++k)
    {
        const auto tract = (1.0f - share) * a[k] + share * b[k];
        work[(size_t) k] = tract * source[(size_t) k];
        heard[(size_t) k] = std::sqrt (std::norm (work[(size_t) k]));
    }

    // Between two harmonics the breath goes from one's level to the other's; below the
    // first it falls away (12 dB an octave), as a voice's breath does under its pitch.
    const auto heardAt = [this] (double bin) { return heard[(size_t) std::min (bins - 1, (int) (bin + 0.5))]; };
    auto lower = heardAt (binsPerHarmonic);
    auto from = 0;

    for (auto harmonic = 1; from < bins; ++harmonic)
    {
        const auto to = std::min (bins, (int) std::ceil ((harmonic + 1) * binsPerHarmonic));
        const auto upper = heardAt ((harmonic + 1) * binsPerHarmonic);

        for (auto k = from; k < to; ++k)
        {
            const auto between = (float) std::clamp (k / binsPerHarmonic - harmonic, 0.0, 1.0);
            sampled[(size_t) k] = lower + between * (upper - lower);
        }

        lower = upper;
        from = to;
    }

    for (int k = 0; k < std::min (bins, (int) binsPerHarmonic); ++k)
        sampled[(size_t) k] *= (float) ((k / binsPerHarmonic) * (k / binsPerHarmonic));

    for (int k = 0; k < bins; ++k)
    {
        const auto noisy = noiseShare[(size_t) k];
        const auto excitation = work[(size_t) k] * (std::sqrt (1.0f - noisy) * delay[(size_t) k]) + sampled[(size_t) k] * std::sqrt (noisy) * noiseScale * noiseSpectrum[(size_t) k];
        work[(size_t) k] = excitation * (turnHigh[(size_t) k >> 5] * turnLow[(size_t) k & 31]) * amplitude;
    }

    fft.inverse (work.data(), samples.data());
    const auto start = whole - lead;

    for (int i = std::max (0, base - start); i < size && start + i < base + count; ++i)
        out[start + i - base] += samples[(size_t) i];
}
