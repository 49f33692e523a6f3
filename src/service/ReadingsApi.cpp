/*
 * Queues readings questions on a one-thread pool. Each job checks its ticket, sends the words, and
 * posts a usable answer to onAnswer along with the asker's tags. request() is static and blocking,
 * so it can also be called directly, with an optional abort.
 */
#include "ReadingsApi.h"

#include "RequestFrame.h"
#include "score/Diagnostics.h"

ReadingsApi::ReadingsApi (Settings& s)
    : settings (s)
{
    // Made here, on the message thread, so the worker only ever copies it.
    juce::WeakReference<ReadingsApi> { this };
}

ReadingsApi::~ReadingsApi()
{
    requestAbort.cancel();
    // Interrupts the running job and waits with no time limit; the cancel above makes that job's
    // request return first.
    worker.removeAllJobs (true, -1);
    masterReference.clear();
}

juce::uint32 ReadingsApi::forget()
{
    // Removes the queued jobs without waiting for the running one; begin() then clears any earlier
    // cancel and returns the current run count.
    worker.removeAllJobs (false, 0);
    return requestAbort.begin();
}

void ReadingsApi::ask (const juce::StringArray& words, std::vector<int> tags)
{
    // A newer question makes every earlier one stale, asked or still waiting.
    const auto ticket = forget();

    // The base address is copied now, so the job never reads settings from the worker thread.
    worker.addJob ([this, ticket, words, tags = std::move (tags), baseUrl = settings.baseUrl] {
        if (! requestAbort.isCurrent (ticket))
            return;

        if (auto answer = request (baseUrl, words, &requestAbort); answer.has_value())
            RequestFrame::post<ReadingsApi> (*this, ticket, [tags, answer = *answer] (ReadingsApi& api) {
                if (api.onAnswer)
                    api.onAnswer (tags, answer);
            });
    });
}

std::optional<ReadingsApi::Answer> ReadingsApi::request (const juce::String& baseUrl, const juce::StringArray& words, RequestAbort* abort)
{
    juce::Array<juce::var> list;

    for (const auto& word : words)
        list.add (word);

    auto* body = new juce::DynamicObject();
    body->setProperty ("words", list);
    const auto text = juce::JSON::toString (juce::var (body), true);
    const auto url = juce::URL (baseUrl + "/v1/readings").withPOSTData (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    const auto reply = RequestFrame::send (url, juce::URL::ParameterHandling::inPostData, "Content-Type: application/json", nullptr, abort);

    if (! reply.succeeded())
    {
        if (reply.opened)
            RequestFrame::logFailure ("ReadingsApi", reply);

        return std::nullopt;
    }

    const auto parsed = juce::JSON::parse (reply.text);
    const auto* readings = parsed.getProperty ("readings", {}).getArray();
    const auto* choices = parsed.getProperty ("choices", {}).getArray();

    // Both lists must line up with the words: three words need exactly three readings and three
    // choice lists, or the whole answer is dropped.
    if (readings == nullptr || choices == nullptr || readings->size() != words.size() || choices->size() != words.size())
    {
        Diagnostics::write ("[ReadingsApi] an answer that does not fit the words asked");
        return std::nullopt;
    }

    Answer answer;

    for (int i = 0; i < words.size(); ++i)
    {
        answer.readings.add (readings->getReference (i).toString());
        juce::StringArray options;

        // An entry that is not an array gives an empty list, so choices stays the same length as
        // readings.
        if (const auto* given = choices->getReference (i).getArray())
            for (const auto& option : *given)
                options.add (option.toString());

        answer.choices.push_back (options);
    }

    return answer;
}
