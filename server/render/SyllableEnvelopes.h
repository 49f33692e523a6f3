#pragma once

#include <cstddef>
#include <vector>

// A spoken syllable seen as a source and a filter: every 5 ms, the spectral envelope of its
// sound (espeak-ng's vocal tract with its harmonics smoothed away), how periodic the sound
// is and how loud. The renderer sings under these envelopes with a singer's own source at
// the sung pitch, so espeak-ng gives the articulation and nothing of its voice's pitch.
//
// The envelope is estimated pitch-adaptively (a window of three periods, the power spectrum
// smoothed over two thirds of the fundamental, then liftered in the cepstrum: Morise's
// CheapTrick). Written here on FFTW: it is a few transforms a frame, no packaged library
// offers it, and espeak-ng speaks at one known, steady pitch, which is all it needs.
class SyllableEnvelopes
{
public:
    static constexpr int fftSize = 1024;
    static constexpr int bins = fftSize / 2 + 1;
    static constexpr double hopSeconds = 0.005;

    // `samples` spoken at the steady fundamental `f0` (Hz). From `voicedFrom` on the sound is
    // espeak-ng's voice, which it makes of harmonics only: periodic, however its wave changes
    // from one period to the next in a transition.
    static SyllableEnvelopes analyse (const std::vector<float>& samples, double sampleRate, double f0, int voicedFrom);

    int frames() const { return count; }

    // Samples between frames; frame i is centred on sample i * hop().
    int hop() const { return hopSamples; }

    // The natural logarithm of the envelope's amplitude at each of bins() frequencies,
    // k * sampleRate / fftSize.
    const float* logAmplitude (int frame) const { return envelopes.data() + (size_t) frame * bins; }

    // 0 where the sound repeats period by period, 1 where it is noise.
    float aperiodicity (int frame) const { return aperiodicities[(size_t) frame]; }

    // The RMS of the samples around the frame.
    float level (int frame) const { return levels[(size_t) frame]; }

    // The frame nearest a sample position.
    int frameAt (double position) const;

private:
    int count = 0;
    int hopSamples = 1;
    std::vector<float> envelopes, aperiodicities, levels;
};
