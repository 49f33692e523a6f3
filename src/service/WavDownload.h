#pragma once

#include "RequestAbort.h"
#include "RequestFrame.h"

#include <juce_core/juce_core.h>

// Downloads a rendered WAV on a thread of its own, streamed to disk through a hidden file
// beside the target that becomes the target only once every byte has arrived: a failed or
// cancelled download leaves no file behind. Connecting and every wait for data are bounded
// by the request time-out.
class WavDownload : public juce::Thread
{
public:
    WavDownload();

    // Cancels the download in flight and waits for the thread.
    ~WavDownload() override;

    // The thread must not be running. `target` is an empty file claimed for this download
    // (ResultFile): replaced by the WAV, or removed when the download does not succeed.
    void startDownload (const juce::String& url, const juce::File& target);

    // Downloads into memory instead, writes the WAV to `target` without waiting for the
    // disk, and hands over both: a WAV to be played from memory, whose file is a cache.
    void startFetch (const juce::String& url, const juce::File& target);

    // Ends the download in flight; its outcome is dropped.
    void cancelDownload() { requestAbort.cancel(); }

    // Bytes so far and the total (0 when unknown), on the download thread.
    std::function<void (juce::int64, juce::int64)> onProgress;

    // The outcome, on the message thread.
    std::function<void (const RequestFrame::Download&)> onFinished;

    // A fetch's outcome and the WAV, on the message thread. No WAV when the download or
    // writing its file failed (the outcome tells which); then no file is left either.
    std::function<void (const RequestFrame::Download&, std::shared_ptr<const juce::MemoryBlock>)> onFetched;

    void run() override;

    RequestAbort requestAbort;

private:
    void begin (const juce::String& url, const juce::File& target, bool intoMemory);
    void fetch();
    bool writeWithoutSync (const juce::MemoryBlock& wav) const;

    juce::String url;
    juce::File target;
    bool toMemory = false;
    juce::uint32 ticket = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WavDownload)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavDownload)
};
