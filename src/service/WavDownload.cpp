#include "WavDownload.h"

#include <cstdio>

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

    // rename() replaces the claimed empty file in one step, so no other editor can take its
    // name in between.
    if (outcome.succeeded && (requestAbort.isCancelled() || ::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0))
        outcome.succeeded = false;

    partial.deleteFile();

    if (! outcome.succeeded)
        target.deleteFile();

    RequestFrame::post<WavDownload> (*this, ticket, [outcome] (WavDownload& download) {
        if (download.onFinished)
            download.onFinished (outcome);
    });
}
