#include "WavDownload.h"

WavDownload::WavDownload()
    : juce::Thread ("WAV Download")
{
    // Made here, on the message thread, so the worker only ever copies it.
    juce::WeakReference<WavDownload> { this };
}

WavDownload::~WavDownload()
{
    requestAbort.cancel();
    stopThread (-1);
    masterReference.clear();
}

void WavDownload::startDownload (const juce::String& urlToGet, const juce::File& targetFile)
{
    url = urlToGet;
    target = targetFile;
    ticket = requestAbort.begin();
    startThread();
}

void WavDownload::run()
{
    const auto partial = target.getSiblingFile ("." + target.getFileName() + ".part");
    auto outcome = RequestFrame::download (juce::URL (url), partial, onProgress, &requestAbort);

    if (outcome.succeeded && (requestAbort.isCancelled() || ! partial.moveFileTo (target)))
        outcome.succeeded = false;

    partial.deleteFile();

    RequestFrame::post<WavDownload> (*this, ticket, [outcome] (WavDownload& download) {
        if (download.onFinished)
            download.onFinished (outcome);
    });
}
