#pragma once

#include <vector>

// The spectral envelope of a recording frame by frame, estimated pitch-adaptively: a
// window of three periods, the power spectrum smoothed over two thirds of the fundamental,
// then liftered in the cepstrum (Morise's CheapTrick), and kept as a mel-cepstrum. Written
// here on FFTW: it is a few transforms a frame, and no packaged library offers it.
class EnvelopeAnalyser
{
public:
    static constexpr int fftSize = 2048;
    static constexpr int bins = fftSize / 2 + 1;

    // The log amplitude envelope (natural log, bins() values) of the frame centred on
    // `centre`, for the fundamental `f0` (Hz) there.
    static void logEnvelope (const std::vector<float>& samples, int centre, double f0, double sampleRate, float* out);

    // What takes the speaker's own glottal formant halfway out of an envelope of an open
    // vowel (a peak near her pitch `f0`, apart from the first resonance above it; half of it
    // is what any singer's source puts there): the log gain to add at each bin, or nothing
    // when no such peak stands apart.
    static std::vector<float> glottalFormantCorrection (const float* logEnvelope, double f0, double sampleRate);

    // Frames centred on offset, offset + hop, offset + 2 hop…, each at its own fundamental (`frequencies`, one a
    // frame): MelCepstrum::size values a frame.
    static std::vector<float> cepstra (const std::vector<float>& samples, int offset, int hop, const std::vector<double>& frequencies, double sampleRate);

private:
    EnvelopeAnalyser() = delete;
};
