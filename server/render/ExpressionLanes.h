#pragma once

#include "score/createVocalRequest.h"
#include "score/Lane.h"

#include <vector>

// The song's drawn curves on its time line, in seconds through its tempo map: the pitch in
// cents from the notes, the loudness in dB, breathiness, tension and gender 0 to 1 (0.5
// leaves the voice as it is).
struct ExpressionLanes
{
    Lane pitch, loudness, breathiness, tension, gender;

    static ExpressionLanes of (const createVocalRequest& request);

    bool isEmpty() const { return pitch.isEmpty() && loudness.isEmpty() && breathiness.isEmpty() && tension.isEmpty() && gender.isEmpty(); }

    // Every lane between two times, for the key of what is sung there; empty without curves.
    juce::String describe (double from, double to, double rate) const;

    // A note's own value (0 to 1) moved by how far the lane is from its flat 0.5 at `seconds`.
    static double moved (double own, const Lane& lane, double seconds);

    // Samples that begin `origin` seconds into the song, at `rate`, raised or lowered by the
    // loudness lane.
    void applyLoudness (std::vector<float>& samples, double origin, double rate) const;
};
