/*
 * Fills one createVocalRequest in place: the constructor sets the model and ticks per beat, tempos
 * and meters replace their whole change lists, and note appends to the first instrument. Each
 * setter returns the builder so calls chain, and the caller takes the finished request member when
 * done.
 */
#pragma once

#include "score/createVocalRequest.h"

#include <juce_core/juce_core.h>

// Builds request scores for the server tests with a few words.
struct ScoreBuilder
{
    createVocalRequest request;

    explicit ScoreBuilder (int ticksPerBeat = 480, const juce::String& model = kDefaultVoiceModel)
    {
        request.model = model;
        request.metadata.ticksPerBeat = ticksPerBeat;
    }

    ScoreBuilder& tempos (std::initializer_list<tempoChange> changes)
    {
        // Clearing first makes a second call replace the earlier changes rather than add to them.
        request.metadata.tempoChanges.clearQuick();

        for (const auto& c : changes)
            request.metadata.tempoChanges.add (c);

        return *this;
    }

    ScoreBuilder& meters (std::initializer_list<timeSignatureChange> changes)
    {
        request.metadata.timeSignatureChanges.clearQuick();

        for (const auto& c : changes)
            request.metadata.timeSignatureChanges.add (c);

        return *this;
    }

    ScoreBuilder& note (int start, int end, const juce::String& word, int pitch)
    {
        // Notes always go to the instrument at index 0, which must already exist in the request.
        request.instruments.getReference (0).notes.add ({ start, end, word, pitch });
        return *this;
    }
};
