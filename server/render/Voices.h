#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The voices a score may ask for. Each sings the recorded speaker's syllables with a vocal
// tract and a breath of its own.
class Voices
{
public:
    struct Shape
    {
        // The envelopes' frequencies are multiplied by this: below 1 a longer vocal tract,
        // every resonance lower.
        double tract = 1.0;
        // The recordings' noise is multiplied by this.
        double breath = 1.0;
    };

    // The voice a model names, or nothing when it names none.
    static std::optional<Shape> of (const juce::String& model);

private:
    Voices() = delete;
};
