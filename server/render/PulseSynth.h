#pragma once

#include "RealFft.h"
#include "SyllableEnvelopes.h"

#include <juce_core/juce_core.h>

#include <complex>
#include <optional>
#include <vector>

// Sings the voiced sound of one syllable, one glottal pulse at a time: each pulse is the
// singer's source (GlottalSource) at the sung pitch through the recorded syllable's
// envelope at the moment sung, made minimum-phase as a vocal tract is, with the
// recording's own noise in each band where it was noisy (its breath), shaped the same way,
// and added in at its exact (fractional) time. The envelope can be warped in
// frequency: a shorter vocal tract raises every resonance by the same factor.
//
// Pulse by pulse in the frequency domain rather than through a time-varying filter (such
// as SPTK's MLSA filter) because the pulse, the breath and the envelope of each moment
// are then one product of spectra, and a pulse costs one inverse transform whatever the
// envelope's detail.
class PulseSynth
{
public:
    struct Voice
    {
        double warp = 1.0; // the envelope's frequencies are multiplied by this
        double tension = 0.5;
        double breathiness = 0.5;
        // How breathy the voice is against the recordings, as a factor on their noise.
        double breath = 1.0;
        // Singers raise the first resonance to just above a note that would otherwise sing
        // over it, so the fundamental stays strong (Sundberg; Joliveau, Smith and Wolfe,
        // 2004): the first formant is raised to at least this (Hz; 0 leaves it).
        double firstFormantFloor = 0.0;
    };

    struct Pulse
    {
        double time = 0.0; // samples, in the output's time
        double frame = 0.0; // the syllable's frame sung, with a fraction between two
        double frequency = 100.0; // the fundamental, Hz
        float gain = 1.0f;
        double lowpass = 0.0; // Hz, or 0
        // The voice's own when not set.
        std::optional<double> breathiness, tension;
    };

    // How many samples of a pulse's sound come before its time and after it.
    static constexpr int lead = 768;
    static constexpr int tail = SyllableEnvelopes::fftSize - lead;

    PulseSynth (const SyllableEnvelopes& spectrum, Voice voice, double sampleRate, juce::uint64 seed);

    // Adds a pulse's sound to `out`, which holds the samples from `base` on.
    void add (const Pulse& pulse, float* out, int base, int count);

private:
    const std::complex<float>* tractOf (int frame);

    const SyllableEnvelopes& spectrum;
    Voice voice;
    double rate;
    RealFft fft { SyllableEnvelopes::fftSize };
    juce::Random random;

    std::vector<std::vector<std::complex<float>>> tracts; // by frame, made when first sung
    RealFft::Buffer<std::complex<float>> source, neutral, work, noiseSpectrum;
    RealFft::Buffer<float> samples, heard, sampled, envelope, noiseShare;
    std::vector<std::pair<int, float>> bandOfBin; // the noise band below each bin, and how far to the next
    std::vector<float> effort; // the log gain a singer's effort adds at each bin
};
