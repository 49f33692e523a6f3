#include "WavHandler.h"

#include "score/Diagnostics.h"
#include "score/ScoreJson.h"
#include "service/ResultFile.h"
#include "SharedMemoryStream.h"

#include <filesystem>

WavHandler::WavHandler (Settings& s, WavPlayer& p, std::atomic<double>& sharedProgress)
    : CreateVocalApi (s)
    , pollApi (s)
    , settings (s)
    , player (p)
    , progressValue (sharedProgress)
    , deleteApi (s)
{
    progressValue.store (0.0);
    startExternalDrag = [] (const juce::StringArray& files, juce::Component* source) {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, source);
    };

    pollApi.onPolled = [this] (const std::optional<vocalResult>& job) { polled (job); };
    download.onProgress = [this] (juce::int64 downloaded, juce::int64 total) { progress (downloaded, total); };
    download.onFinished = [this] (const RequestFrame::Download& outcome) { downloadFinished (outcome); };
}

WavHandler::~WavHandler()
{
    stopTimer();

    // Every request ends at once, so the threads are waited for, never killed: a killed
    // thread can take the process down before the settings are written.
    pollApi.cancelPoll();
    download.cancelDownload();
    cancelRequest();
    stopThread (-1);
}

void WavHandler::generate (const createVocalRequest& newRequest)
{
    if (generating)
        cancel();

    ++runNumber;
    generating = true;
    jobEnded = false;
    progressValue.store (0.0);
    wavReady = false;
    repaint();
    tellIfMarkChanged();

    // The worker reads its request while it runs: a new one waits until it is free.
    if (isThreadRunning())
    {
        Diagnostics::write ("[WavHandler] create vocal thread busy, request waits");
        whenFree (*this, [this, newRequest] { startCreateWorker (newRequest); });
        return;
    }

    startCreateWorker (newRequest);
}

void WavHandler::whenFree (juce::Thread& worker, std::function<void()> action)
{
    juce::Timer::callAfterDelay (10, [self = juce::Component::SafePointer<WavHandler> (this), &worker, run = runNumber, action] {
        if (self == nullptr || self->runNumber != run)
            return;

        if (worker.isThreadRunning())
            self->whenFree (worker, action);
        else
            action();
    });
}

void WavHandler::startCreateWorker (const createVocalRequest& newRequest)
{
    request = newRequest;
    requestedScore = digestOf (newRequest);
    uid.clear();
    progressValue.store (progressAfterStart);
    Diagnostics::write ("[WavHandler] start create vocal thread");
    startRequest();
}

void WavHandler::resume (const juce::String& job, const juce::String& digest)
{
    if (generating)
        cancel();

    ++runNumber;
    generating = true;
    jobEnded = false;
    requestedScore = digest;
    repaint();
    tellIfMarkChanged();
    onCreateVocalSuccess ({ job, {}, {}, {}, {}, {} });
}

void WavHandler::forgetRun()
{
    settings.generatingJob = {};
    settings.generatingScore = {};
}

void WavHandler::cancel()
{
    forgetRun();
    ++runNumber;
    stopTimer();
    retireRequest();
    pollApi.cancelPoll();
    download.cancelDownload();

    if (generating && uid.isNotEmpty())
        deleteApi.remove (uid);

    generating = false;
    showLoadedWav();
}

void WavHandler::fail (const juce::String& line, const juce::String& message)
{
    Diagnostics::write (line);
    forgetRun();
    stopTimer();
    generating = false;

    if (onError)
        onError (message);
}

void WavHandler::onCreateVocalSuccess (const vocalResult& job)
{
    if (job.uid.isEmpty())
        return fail ("[WavHandler] get create vocal api result uid is empty, stop ", "create vocal api result uid is empty");

    uid = job.uid;
    progressValue.store (progressAfterCreate);

    // Kept with the settings: closed before it ends, the program takes it up at the next
    // start, as the service goes on rendering it.
    settings.generatingJob = uid;
    settings.generatingScore = requestedScore;

    if (onJobCreated)
        onJobCreated (uid);

    // Asked at once: the service answers as soon as the job ends (or after a second),
    // and the timer asks again each second while it runs on.
    timerCallback();
    startTimer (1000);
}

void WavHandler::onCreateVocalAbandoned (const vocalResult& job)
{
    // Cancelled before the service's answer came: the job it made is not wanted.
    if (job.uid.isNotEmpty())
        deleteApi.remove (job.uid);
}

void WavHandler::onCreateVocalError (const juce::String& message)
{
    generating = false;

    if (onError)
        onError (message);
}

void WavHandler::timerCallback()
{
    if (uid.isEmpty())
        return fail ("[WavHandler] timer callback uid is empty, stop timer", "uid is empty");

    // The last poll is still on its way (it gives up within the request time-out), or the
    // job is done and its WAV on its way.
    if (pollApi.isThreadRunning() || jobEnded)
        return;

    pollStartedMs = juce::Time::getMillisecondCounter();
    pollApi.startPoll (uid);
}

void WavHandler::polled (const std::optional<vocalResult>& job)
{
    if (! generating)
        return;

    if (! job)
        return fail ("[WavHandler] get vocal failed, stop timer", "get vocal failed, uid: " + uid);

    if (job->status == kStatusCompleted)
    {
        jobEnded = true;
        return startDownload (*job);
    }

    if (job->status == kStatusError)
        return fail ("get vocal receive error, uid: " + uid, "get vocal receive error, uid: " + uid);

    Diagnostics::write ("get vocal receive status: " + job->status + "progress: " + juce::String (progressValue.load()));

    if (progressValue.load() < progressAtDownload)
        progressValue.store (progressValue.load() + 0.01);

    // The service held the poll its whole wait: ask again now rather than leave a gap
    // until the next tick. A service that answers at once is asked once a second.
    if (juce::Time::getMillisecondCounter() - pollStartedMs >= heldPollMs)
    {
        juce::Component::SafePointer<WavHandler> safe (this);
        juce::Timer::callAfterDelay (5, [safe] {
            if (safe != nullptr && safe->generating)
                safe->timerCallback();
        });
    }
}

void WavHandler::startDownload (const vocalResult& job)
{
    Diagnostics::write ("[WavHandler] get vocal success, start download path: " + job.path);
    stopTimer();

    downloadStartTime = std::chrono::steady_clock::now();
    progressValue.store (progressAtDownload);

    // The file is taken only when the download starts: a run cancelled before then leaves none.
    const auto begin = [this, url = job.path] {
        downloadTarget = ResultFile::claim (settings, ".wav");

        if (! downloadTarget.existsAsFile())
        {
            // Said in full here: only this code knows which folder refused.
            return fail ("[WavHandler] cannot create a result file in " + settings.resultFolder,
                         juce::String (juce::CharPointer_UTF8 ("歌聲已生成，但")) + resultFolderRefused() + juce::String (juce::CharPointer_UTF8 ("，再生成一次。")));
        }

        download.startDownload (url, downloadTarget);
    };

    if (download.isThreadRunning())
        whenFree (download, begin);
    else
        begin();
}

void WavHandler::progress (juce::int64 downloaded, juce::int64 total)
{
    if (total <= 0)
        return;

    const auto value = progressAtDownload + (double) ((float) downloaded / (float) total) * (1.0 - progressAtDownload);

    if (value < 1.0)
        progressValue.store (value);

    Diagnostics::write ("Download progress: " + juce::String (downloaded) + "/" + juce::String (total) + ", progress: " + juce::String (progressValue.load()));
}

void WavHandler::downloadFinished (const RequestFrame::Download& outcome)
{
    if (! outcome.succeeded)
        return fail ("Download failed", "download failed");

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - downloadStartTime).count();
    Diagnostics::write ("download time: " + juce::String (seconds));
    Diagnostics::write ("getLengthDownloaded: " + juce::String (outcome.received));
    Diagnostics::write ("getTotalLength: " + juce::String (outcome.total));
    Diagnostics::write ("hadError: 0");

    generating = false;
    forgetRun();
    loadWavFile (downloadTarget.getFullPathName(), requestedScore, outcome.wav);

    if (wavReady && wavPath == downloadTarget.getFullPathName())
    {
        settings.wavFile = wavPath;
        settings.wavScore = requestedScore;
    }
}

juce::String WavHandler::digestOf (const createVocalRequest& request) { return digestOfText (vocalRequestToJsonText (request)); }

juce::String WavHandler::digestOfText (const juce::String& requestText) { return juce::String::toHexString (requestText.hashCode64()); }

void WavHandler::setCurrentScore (const juce::String& digest)
{
    currentScore = digest;
    tellIfMarkChanged();
}

void WavHandler::tellIfMarkChanged()
{
    if (isOutOfDate() == markShown)
        return;

    markShown = isOutOfDate();
    repaint();

    if (onOutOfDateChanged)
        onOutOfDateChanged();
}

void WavHandler::loadWavFile (const juce::String& path, const juce::String& renderedFrom, std::shared_ptr<const juce::MemoryBlock> wav)
{
    if (path.isEmpty())
        return;

    const auto file = Settings::resolve (path);

    if (! file.exists())
    {
        Diagnostics::write ("failed to find wav file");

        if (onError)
            onError ("wav file not found");

        return;
    }

    std::unique_ptr<juce::AudioFormatReader> reader;

    if (wav != nullptr)
        reader.reset (wavFormat.createReaderFor (new SharedMemoryStream (std::move (wav)), true));
    else
        reader = openReader (file);

    if (reader == nullptr)
    {
        Diagnostics::write ("create reader failed");

        if (onError)
            onError ("failed to create reader");

        return;
    }

    Diagnostics::write ("wav player set reader success, sample_rate:" + juce::String (reader->sampleRate));
    player.setReader (reader.release());
    loaded (file, renderedFrom);
}

bool WavHandler::swapInWav (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& renderedFrom)
{
    if (wav == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (new SharedMemoryStream (std::move (wav)), true));

    if (reader == nullptr)
        return false;

    player.swapReader (reader.release());
    settings.wavFile = file.getFullPathName();
    settings.wavScore = renderedFrom;
    loaded (file, renderedFrom);
    return true;
}

std::unique_ptr<juce::AudioFormatReader> WavHandler::openReader (const juce::File& file)
{
    // A file that cannot be opened (no permission, a socket) gives no stream at all, and
    // the reader factory must not be handed a null one.
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (auto stream = file.createInputStream())
        reader.reset (wavFormat.createReaderFor (stream.release(), true));

    return reader;
}

juce::String WavHandler::resultFolderRefused() const
{
    return juce::String (juce::CharPointer_UTF8 ("無法在結果資料夾「")) + Settings::resolve (settings.resultFolder).getFullPathName()
           + juce::String (juce::CharPointer_UTF8 ("」建立聲音檔：它是唯讀的、不是資料夾，或磁碟已滿。請讓這個資料夾可以寫入，或在 config.json 的 resultFolder 改用其他資料夾"));
}

juce::File WavHandler::keep()
{
    if (! wavReady)
        return {};

    const juce::File loadedFile (wavPath);

    if (cacheFolder == juce::File() || ! loadedFile.isAChildOf (cacheFolder))
        return loadedFile;

    // Copied by the system, without the sync the framework's streams add: a few
    // milliseconds for a long song, once, when it first leaves the program.
    const auto result = ResultFile::claim (settings, ".wav");
    std::error_code failed;

    if (! result.existsAsFile()
        || ! std::filesystem::copy_file (loadedFile.getFullPathName().toStdString(), result.getFullPathName().toStdString(), std::filesystem::copy_options::overwrite_existing, failed))
    {
        result.deleteFile();

        if (onError)
            onError (resultFolderRefused() + juce::String (juce::CharPointer_UTF8 ("。")));

        return {};
    }

    wavPath = result.getFullPathName();
    settings.wavFile = wavPath;
    sendChangeMessage();
    return result;
}

void WavHandler::loaded (const juce::File& file, const juce::String& renderedFrom)
{
    wavPath = file.getFullPathName();
    loadedScore = renderedFrom;
    showLoadedWav();
    sendChangeMessage();
}

void WavHandler::forgetWav()
{
    player.clear();
    wavPath = {};
    loadedScore = {};
    settings.wavFile = {};
    settings.wavScore = {};
    showLoadedWav();
    sendChangeMessage();
}

void WavHandler::showLoadedWav()
{
    wavReady = wavPath.isNotEmpty() && player.readerSource != nullptr;
    progressValue.store (wavReady ? 1.0 : 0.0);
    repaint();
    tellIfMarkChanged();
}

void WavHandler::paint (juce::Graphics& g)
{
    if (! wavReady)
        return;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    // A WAV that no longer matches the score is still there to drag, marked as such.
    const auto outOfDate = isOutOfDate();
    g.setColour (outOfDate ? juce::Colours::orange.withMultipliedAlpha (0.5f) : juce::Colours::orange);
    markGlyphs().draw (g);
}

juce::GlyphArrangement WavHandler::markGlyphs() const
{
    // The box is narrower than the out-of-date words: they take two smaller lines rather
    // than lose their end to an ellipsis.
    const auto outOfDate = isOutOfDate();
    const auto area = getLocalBounds().toFloat().reduced (3.0f, 0.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (outOfDate ? 11.0f : 15.0f), outOfDate ? "Drag to Export\n(out of date)" : "Drag to Export", area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, 2, 0.9f);
    return glyphs;
}

void WavHandler::mouseEnter (const juce::MouseEvent&)
{
    if (wavReady)
    {
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        Diagnostics::write ("mouse enter");
    }
    else
    {
        Diagnostics::write ("mouse enter wav file not ready");
    }
}

void WavHandler::mouseExit (const juce::MouseEvent&)
{
    if (wavReady)
    {
        setMouseCursor (getParentComponent() != nullptr ? getParentComponent()->getMouseCursor() : juce::MouseCursor());
        Diagnostics::write ("mouse exit: 1");
    }
    else
    {
        Diagnostics::write ("mouse exit wav file not ready");
    }
}

void WavHandler::mouseDown (const juce::MouseEvent&)
{
    if (! wavReady)
    {
        Diagnostics::write ("mouse down wav file not ready");
        return;
    }

    const auto file = keep();

    if (file != juce::File() && startExternalDrag)
        startExternalDrag (juce::StringArray (file.getFullPathName()), this);

    Diagnostics::write ("mouse down, dragging: " + file.getFullPathName());
}
