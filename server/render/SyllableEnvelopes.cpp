/*
 * Holds a syllable's per-frame envelopes, maps sample positions to their nearest frame and decodes
 * a frame's mel-cepstrum into log amplitudes over the transform's bins.
 */
#include "SyllableEnvelopes.h"

#include <algorithm>
#include <cmath>

// A hop below 1 becomes 1, so frameAt never divides by zero.
SyllableEnvelopes::SyllableEnvelopes (int hop, std::vector<float> frameCepstra, std::vector<float> frameAperiodicities, std::vector<float> frameLevels)
    : hopSamples (std::max (1, hop))
    , cepstra (std::move (frameCepstra))
    , aperiodicities (std::move (frameAperiodicities))
    , levels (std::move (frameLevels))
{
}

int SyllableEnvelopes::frameAt (double position) const
{
    // Rounds to the nearest centre: with hop 256, position 384 gives 1.5 and so frame 2; positions
    // past the end give the last frame.
    return std::clamp ((int) std::lround (position / hopSamples), 0, std::max (0, frames() - 1));
}

void SyllableEnvelopes::logAmplitude (int frame, float* out) const
{
    // Built once and shared by every instance, since bins is fixed.
    static const MelCepstrum::Decoder decoder (bins);
    decoder.decode (cepstrum (std::clamp (frame, 0, frames() - 1)), out);
}
