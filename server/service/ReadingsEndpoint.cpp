/*
 * Checks that "words" is an array of at most maxWords strings, reduces each word to its first
 * character, and asks Readings for the sung reading of each position in the whole run and the
 * choices of each character. The answer is status 200 with both arrays as JSON; any malformed body
 * gets the badWords error's status and JSON instead.
 */
#include "ReadingsEndpoint.h"

#include "Readings.h"
#include "score/ScoreJson.h"
#include "ServiceErrors.h"

std::pair<int, juce::String> ReadingsEndpoint::answer (const juce::var& body)
{
    const auto fail = [] (const juce::String& message) {
        const auto error = ServiceErrors::make (ServiceErrors::badWords, message);
        return std::pair { error.statusCode, errorResultToJsonText (error) };
    };

    const auto* words = body.getProperty ("words", {}).getArray();

    if (words == nullptr)
        return fail ("\"words\" must be an array of strings");

    // Checked before any word is looked at, so an oversized array is refused without walking it.
    if (words->size() > maxWords)
        return fail ("\"words\" holds " + juce::String (words->size()) + " words, more than " + juce::String (maxWords));

    std::vector<juce::juce_wchar> run;
    run.reserve ((size_t) words->size());

    for (int i = 0; i < words->size(); ++i)
    {
        const auto& word = words->getReference (i);

        if (! word.isString())
            return fail ("words[" + juce::String (i) + "] must be a string");

        // Only a word's first character counts; "" becomes 0.
        run.push_back (word.toString().isEmpty() ? 0 : word.toString()[0]);
    }

    const auto readings = Readings::ofRun (run);
    juce::Array<juce::var> sung, choices;

    for (size_t i = 0; i < run.size(); ++i)
    {
        sung.add (readings[i]);
        juce::Array<juce::var> options;

        for (const auto& choice : Readings::choicesFor (run[i]))
            options.add (choice);

        choices.add (options);
    }

    // The var built from it takes ownership of this object.
    auto* answer = new juce::DynamicObject();
    answer->setProperty ("readings", sung);
    answer->setProperty ("choices", choices);
    return { 200, juce::JSON::toString (juce::var (answer), true) };
}
