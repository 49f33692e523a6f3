#pragma once

#include "MelCepstrum.h"
#include "RecordedSyllable.h"

#include <vector>

// A recorded syllable seen as a source and a filter, frame by frame (every hop() samples):
// the spectral envelope of its sound, how much of it is noise in each band, and how loud it
// is. The renderer sings under these envelopes with a singer's source at the sung pitch,
// so the recording gives the articulation and nothing of its speaker's pitch.
class SyllableEnvelopes
{
public:
    // The transforms the envelopes are sung through: 46 ms at 44.1 kHz, long enough for the
    // narrowest resonance's ring to die away within a pulse.
    static constexpr int fftSize = 2048;
    static constexpr int bins = fftSize / 2 + 1;

    SyllableEnvelopes() = default;

    // Frames every `hop` samples: MelCepstrum::size cepstral values, RecordedSyllable::bands
    // noise shares and one level each.
    SyllableEnvelopes (int hop, std::vector<float> cepstra, std::vector<float> aperiodicities, std::vector<float> levels);

    int frames() const { return (int) levels.size(); }

    // Samples between frames; frame i is centred on sample i * hop().
    int hop() const { return hopSamples; }

    // The natural logarithm of the envelope's amplitude at each of bins() frequencies,
    // k * sampleRate / fftSize, into `out`.
    void logAmplitude (int frame, float* out) const;

    // The envelope's mel-cepstrum (MelCepstrum::size values); its first is the log level.
    const float* cepstrum (int frame) const { return cepstra.data() + (size_t) frame * MelCepstrum::size; }

    // 0 where the sound repeats period by period, 1 where it is noise, in each of
    // RecordedSyllable::bands bands.
    const float* aperiodicity (int frame) const { return aperiodicities.data() + (size_t) frame * RecordedSyllable::bands; }

    // The RMS of the samples around the frame.
    float level (int frame) const { return levels[(size_t) frame]; }

    // The frame nearest a sample position.
    int frameAt (double position) const;

private:
    int hopSamples = 1;
    std::vector<float> cepstra, aperiodicities, levels;
};
