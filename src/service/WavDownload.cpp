#include "WavDownload.h"

#include <cstdio>
#include <memory>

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

void WavDownload::startDownload (const juce::String& urlToGet, const juce::File& targetFile) { begin (urlToGet, targetFile, false); }

void WavDownload::startFetch (const juce::String& urlToGet, const juce::File& targetFile) { begin (urlToGet, targetFile, true); }

void WavDownload::begin (const juce::String& urlToGet, const juce::File& targetFile, bool intoMemory)
{
    url = urlToGet;
    target = targetFile;
    toMemory = intoMemory;
    ticket = requestAbort.begin();
    startThread();
}

void WavDownload::run()
{
    if (toMemory)
        return fetch();

    const auto partial = target.getSiblingFile ("." + target.getFileName() + ".part");
    auto outcome = RequestFrame::download (juce::URL (url), partial, onProgress, &requestAbort);

    // rename() replaces the claimed empty file in one step, so no other editor can take its
    // name in between.
    if (outcome.succeeded && (requestAbort.isCancelled() || ::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0))
        outcome.succeeded = false;

    partial.deleteFile();

    if (! outcome.succeeded)
        target.deleteFile();

    // Read back here, from the page cache, so the player never reads the disk on the audio
    // thread (a busy disk there is a gap in what is heard) nor the message thread.
    if (auto wav = std::make_shared<juce::MemoryBlock>(); outcome.succeeded && target.loadFileAsData (*wav))
        outcome.wav = std::move (wav);

    RequestFrame::post<WavDownload> (*this, ticket, [outcome] (WavDownload& download) {
        if (download.onFinished)
            download.onFinished (outcome);
    });
}

void WavDownload::fetch()
{
    auto wav = std::make_shared<juce::MemoryBlock>();
    const auto outcome = RequestFrame::fetch (juce::URL (url), *wav, &requestAbort);
    const auto written = outcome.succeeded && ! requestAbort.isCancelled() && writeWithoutSync (*wav);

    if (! written)
        target.deleteFile();

    RequestFrame::post<WavDownload> (*this, ticket, [outcome, wav = written ? wav : nullptr] (WavDownload& download) {
        if (download.onFetched)
            download.onFetched (outcome, wav);
    });
}

bool WavDownload::writeWithoutSync (const juce::MemoryBlock& wav) const
{
    // As a download's file: whole under its name or not there. Not synced to the disk, as
    // the framework's streams do on every flush: a fetched WAV is a cache, rendered again
    // when a crash loses it.
    const auto partial = target.getSiblingFile ("." + target.getFileName() + ".part");
    auto written = false;

    if (std::unique_ptr<std::FILE, decltype (&std::fclose)> out (std::fopen (partial.getFullPathName().toRawUTF8(), "wb"), &std::fclose); out != nullptr)
    {
        // In slices: one write of 11 MB took ten times as long as the same bytes in slices here.
        constexpr size_t slice = 64 * 1024;
        written = true;

        for (size_t at = 0; written && at < wav.getSize(); at += slice)
        {
            const auto count = std::min (slice, wav.getSize() - at);
            written = std::fwrite (static_cast<const char*> (wav.getData()) + at, 1, count, out.get()) == count;
        }

        written = std::fclose (out.release()) == 0 && written;
    }

    written = written && ::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    partial.deleteFile();
    return written;
}
