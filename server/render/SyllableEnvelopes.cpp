#include "SyllableEnvelopes.h"

#include <algorithm>
#include <cmath>

SyllableEnvelopes::SyllableEnvelopes (int hop, std::vector<float> frameCepstra, std::vector<float> frameAperiodicities, std::vector<float> frameLevels, std::vector<float> frameFrequencies)
    : hopSamples (std::max (1, hop))
    , cepstra (std::move (frameCepstra))
    , aperiodicities (std::move (frameAperiodicities))
    , levels (std::move (frameLevels))
    , recorded (std::move (frameFrequencies))
    , frequencies (recorded)
{
    std::vector<float> voiced;

    for (const auto f : recorded)
        if (f > 0.0f)
            voiced.push_back (f);

    auto typical = 220.0f;

    if (! voiced.empty())
    {
        std::nth_element (voiced.begin(), voiced.begin() + (long) voiced.size() / 2, voiced.end());
        typical = voiced[voiced.size() / 2];
    }

    for (auto& f : frequencies)
        f = f > 0.0f ? f : typical;

    frequencies.resize (levels.size(), typical);
}

int SyllableEnvelopes::frameAt (double position) const
{
    return std::clamp ((int) std::lround (position / hopSamples), 0, std::max (0, frames() - 1));
}

void SyllableEnvelopes::logAmplitude (int frame, float* out) const
{
    static const MelCepstrum::Decoder decoder (bins);
    decoder.decode (cepstrum (std::clamp (frame, 0, frames() - 1)), out);
}
