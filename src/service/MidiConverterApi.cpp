/*
 * Uploads the MIDI bytes as a multipart form on the worker and reports back through
 * RequestFrame::post, tagged with the run's ticket. An empty block, an unopened connection and a
 * status of 300 or more go to onError. A lower status goes to onConverted when its reply parses
 * and to onError when it does not.
 */
#include "MidiConverterApi.h"

#include "score/Diagnostics.h"
#include "score/ScoreJson.h"
#include "RequestFrame.h"

MidiConverterApi::MidiConverterApi (Settings& s)
    : juce::Thread ("Async Converter API")
    , settings (s)
{
    // Made here, on the message thread, so the worker only ever copies it.
    juce::WeakReference<MidiConverterApi> { this };
}

MidiConverterApi::~MidiConverterApi()
{
    requestAbort.cancel();
    stopThread (-1);
    masterReference.clear();
}

void MidiConverterApi::startRequest()
{
    ticket = requestAbort.begin();
    startThread();
}

void MidiConverterApi::run()
{
    const auto reportError = [this] (const juce::String& message) {
        RequestFrame::post<MidiConverterApi> (*this, ticket, [message] (MidiConverterApi& api) {
            if (api.onError)
                api.onError (message);
        });
    };

    if (midiData.isEmpty())
    {
        Diagnostics::write ("load midi memory block failed");
        reportError (juce::String (juce::CharPointer_UTF8 ("無法讀取這個 MIDI 檔案")));
        return;
    }

    // The form has a single field named midiFile, carrying the file's name and its bytes.
    const RequestFrame::Upload upload { "midiFile", midiFile.getFileName(), "audio/midi", midiData };
    const auto reply = RequestFrame::send (juce::URL (settings.baseUrl + "/v1/midi/convert"), juce::URL::ParameterHandling::inPostData, {}, &upload, &requestAbort);

    if (! reply.opened)
    {
        Diagnostics::write ("[MidiConverterApi] url create input stream is nullptr");
        reportError ("fire request failed");
        return;
    }

    if (reply.statusCode >= 300)
    {
        RequestFrame::logFailure ("MidiConverterApi", reply);
        apiErrorResult error;
        // Uses the service's own message when the error body parses, and the raw reply text
        // otherwise.
        reportError (jsonToErrorResult (reply.text, error) ? error.externalMessage : reply.text);
        return;
    }

    midiConverterResult result;
    const auto parsed = jsonToMidiConverterResult (reply.text, result);

    // The lambda is mutable because onConverted takes the result by non-const reference, which a
    // captured copy would not allow otherwise.
    RequestFrame::post<MidiConverterApi> (*this, ticket, [parsed, result, text = reply.text] (MidiConverterApi& api) mutable {
        if (parsed)
            api.onConverted (result, text);
        else if (api.onError)
            api.onError ("failed to parse converter result");
    });
}
