#pragma once

#include "curvePoint.h"

#include <juce_core/juce_core.h>

#include <array>

// What the user draws over the whole song, beside the notes: each curve its points in tick
// order, joined by straight lines and held flat before the first point and after the last.
// Pitch is in cents from the notes, loudness in dB, the others 0 to 1 as a note's own keys
// are. An empty curve leaves the voice as it sings by itself.
struct expressionCurves
{
    juce::Array<curvePoint> pitch, loudness, breathiness, tension, gender;

    struct Lane
    {
        const char* key;
        // Its name as the user sees it (UTF-8).
        const char* name;
        juce::Array<curvePoint> expressionCurves::*points;
        double low, high;
        // Where the curve leaves the voice as it is.
        double flat;
    };

    // Every curve, in the document's order.
    static const std::array<Lane, 5>& lanes()
    {
        static const std::array<Lane, 5> all { {
            { "pitch", "音高", &expressionCurves::pitch, -1200.0, 1200.0, 0.0 },
            { "loudness", "響度", &expressionCurves::loudness, -24.0, 12.0, 0.0 },
            { "breathiness", "氣聲", &expressionCurves::breathiness, 0.0, 1.0, 0.5 },
            { "tension", "張力", &expressionCurves::tension, 0.0, 1.0, 0.5 },
            { "gender", "性別", &expressionCurves::gender, 0.0, 1.0, 0.5 },
        } };
        return all;
    }

    bool isEmpty() const
    {
        for (const auto& lane : lanes())
            if (! (this->*lane.points).isEmpty())
                return false;

        return true;
    }
};
