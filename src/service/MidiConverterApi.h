#pragma once

#include "score/midiConverterResult.h"
#include "model/Settings.h"
#include "RequestAbort.h"

#include <juce_core/juce_core.h>

// Uploads a MIDI file to the service, which answers with the score. One request per start;
// every run ends with exactly one of onConverted and onError, on the message thread,
// unless it was cancelled.
class MidiConverterApi : public juce::Thread
{
public:
    explicit MidiConverterApi (Settings& settings);
    ~MidiConverterApi() override;

    // The raw reply of a converted score, for the owner to keep once it accepted the score.
    std::function<void (const juce::String&)> onResponse;
    std::function<void (const juce::String&)> onError;

    // Set on the message thread before each start.
    juce::File midiFile;
    juce::MemoryBlock midiData;

    // Starts a run with `midiFile` and `midiData`; the thread must not be running.
    void startRequest();

    void run() override;

    // The converted score and the reply it was read from, on the message thread.
    virtual void onConverted (midiConverterResult& result, const juce::String& replyText) = 0;

    RequestAbort requestAbort;

private:
    Settings& settings;
    juce::uint32 ticket = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiConverterApi)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiConverterApi)
};
