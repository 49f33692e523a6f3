#pragma once

#include <vector>

// The fundamental of a recording frame by frame, by YIN (de Cheveigné and Kawahara, 2002):
// the cumulative mean normalised difference of each frame with itself a lag later, its
// first dip under a threshold, refined by a parabola. The differences come from
// autocorrelations taken by FFT. SPTK's library has no pitch extractor (its RAPT and SWIPE
// are programs of its own), and a spoken syllable needs only this.
class PitchTrack
{
public:
    static constexpr double lowestHz = 70.0, highestHz = 600.0;

    struct Frame
    {
        double frequency = 0.0; // Hz, 0 where the frame is not voiced
        double periodicity = 0.0; // 1 less the normalised difference at the period, 0..1
    };

    // Frames centred on samples 0, hop, 2 hop…
    static std::vector<Frame> of (const std::vector<float>& samples, double sampleRate, int hop);

private:
    PitchTrack() = delete;
};
