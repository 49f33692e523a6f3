/*
 * Puts a request's drawn curves on the song's time line through the tempo map built from its
 * metadata, then serves them. describe joins every lane's text for a span, moved shifts a note's
 * value by a lane, and applyLoudness scales rendered samples by the loudness lane's gain.
 */
#include "ExpressionLanes.h"

#include "score/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

ExpressionLanes ExpressionLanes::of (const createVocalRequest& request)
{
    ExpressionLanes lanes;

    if (request.curves.isEmpty())
        return lanes;

    const auto& metadata = request.metadata;
    const auto map = TempoMap::build (metadata.ticksPerBeat, metadata.tempoChanges);
    const auto onTimeLine = [&] (const juce::Array<curvePoint>& points) { return Lane::inSeconds (points, map, metadata.ticksPerBeat); };

    const auto& curves = request.curves;
    lanes.pitch = onTimeLine (curves.pitch);
    lanes.loudness = onTimeLine (curves.loudness);
    lanes.breathiness = onTimeLine (curves.breathiness);
    lanes.tension = onTimeLine (curves.tension);
    lanes.gender = onTimeLine (curves.gender);
    return lanes;
}

juce::String ExpressionLanes::describe (double from, double to, double rate) const
{
    if (isEmpty())
        return {};

    juce::String text;

    // The order is fixed and each lane adds a "/" segment, so reordering changes every key built
    // from this text.
    for (const auto* lane : { &pitch, &loudness, &breathiness, &tension, &gender })
        text << "/" << lane->describe (from, to, rate);

    return text;
}

// Example: own 0.6 with the lane at 0.7 gives 0.8; own 0.8 with the lane at 0.9 gives 1.2, clamped
// to 1.
double ExpressionLanes::moved (double own, const Lane& lane, double seconds) { return std::clamp (own + lane.valueAt (seconds, 0.5) - 0.5, 0.0, 1.0); }

void ExpressionLanes::applyLoudness (std::vector<float>& samples, double origin, double rate) const
{
    if (loudness.isEmpty())
        return;

    // The gain is looked up every few milliseconds and joined linearly between.
    constexpr int step = 64;
    const auto gainAt = [&] (size_t i) { return juce::Decibels::decibelsToGain ((float) loudness.valueAt (origin + (double) i / rate, 0.0), -200.0f); };
    auto before = gainAt (0);

    for (size_t i = 0; i < samples.size(); i += step)
    {
        // Each block ramps linearly from its start gain to the gain one step on, which the next
        // block starts from, so the gain never jumps.
        const auto after = gainAt (i + step);
        // The last block may be shorter than a step.
        const auto count = std::min ((size_t) step, samples.size() - i);

        for (size_t k = 0; k < count; ++k)
            samples[i + k] *= before + (after - before) * (float) k / (float) step;

        before = after;
    }
}
