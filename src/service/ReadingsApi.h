#pragma once

#include "model/Settings.h"
#include "RequestAbort.h"

#include <juce_core/juce_core.h>

#include <vector>

// Asks the service how a song's sung words are read: POST /v1/readings. Questions go to a
// worker one after the other; only the answer to the latest reaches onAnswer, on the
// message thread, so a slow answer never overwrites a newer one.
class ReadingsApi
{
public:
    struct Answer
    {
        // For each word asked, the reading sung in context ("" for none), and the readings
        // its character has, most probable first.
        juce::StringArray readings;
        std::vector<juce::StringArray> choices;
    };

    explicit ReadingsApi (Settings& settings);

    // Ends the question in flight and waits for the worker.
    ~ReadingsApi();

    // Asks about `words` in place of any question not yet answered; `tags` (one for each
    // word, the asker's own) come back with the answer.
    void ask (const juce::StringArray& words, std::vector<int> tags);

    // Drops every question not yet answered; the ticket a new one would carry.
    juce::uint32 forget();

    // The answer to the latest question, with its tags. A failed question is not
    // answered: the last answer stands.
    std::function<void (const std::vector<int>& tags, const Answer& answer)> onAnswer;

    // On the calling thread: the answer, or nothing when the service did not give one.
    static std::optional<Answer> request (const juce::String& baseUrl, const juce::StringArray& words, RequestAbort* abort = nullptr);

    RequestAbort requestAbort;

private:
    Settings& settings;
    juce::ThreadPool worker { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ReadingsApi)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadingsApi)
};
