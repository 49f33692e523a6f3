#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// POST /v1/readings: {"words": ["他", "還", ...]}, the sung words of a song in order (one
// character each; "" for a word that is not one). The answer holds, for each word, the
// reading the renderer sings it on in this context ("readings", numbered pinyin, "" when
// there is none) and the readings its character has, most probable first ("choices").
class ReadingsEndpoint
{
public:
    // At most as many words as a score has notes.
    static constexpr int maxWords = 10000;

    // The status and the JSON answer for a request's body.
    static std::pair<int, juce::String> answer (const juce::var& body);

private:
    ReadingsEndpoint() = delete;
};
