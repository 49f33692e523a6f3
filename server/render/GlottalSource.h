#pragma once

#include <complex>

// A singer's voice source, as the spectrum of one glottal pulse (the derivative of the flow
// through the glottis, as the lips radiate it): a glottal formant a little below the
// fundamental, whose opening phase leads the closure (an anticausal resonance), the flow's
// fall of 12 dB an octave above it, and a further tilt above a corner frequency set by the
// return phase. Tension moves the glottal formant up and the corner with it, from a lax,
// dark voice (0) to a pressed, bright one (1); 0.5 is the voice as it is.
//
// The glottal formant and tilt follow Doval, d'Alessandro and Henrich's spectral model of
// the LF pulse (CALM), which needs no solving for the pulse's time-domain shape.
class GlottalSource
{
public:
    // The pulse's spectrum at `bins` frequencies k * binHz, for a fundamental `f0` (Hz),
    // times `lowpass` (a second-order low-pass at that many Hz; 0 for none).
    static void spectrum (double f0, double tension, double lowpass, double binHz, int bins, std::complex<float>* out);

private:
    GlottalSource() = delete;
};
