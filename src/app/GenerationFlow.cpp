/*
 * Connects the generate button and the generation handler through the main view. Pressing Generate
 * refuses unsingable notes, or keeps audio already up to date, or cancels the background render,
 * locks the notes and sends a request. An error is shown and then `finished` runs as the box's
 * callback, unlocking the notes and restoring the button. At start, `resumeLastRun` takes up the
 * job stored in the config when its score digest matches the current one; otherwise it clears the
 * job and tells the user.
 */
#include "GenerationFlow.h"

#include "MainView.h"
#include "score/VoiceRange.h"
#include "UserMessages.h"

GenerationFlow::GenerationFlow (MainView& v)
    : view (v)
{
    auto& handler = *view.wavHandler;

    // `finished` is passed as the message box's callback, so the unlocking is tied to the notice.
    handler.onError = [this] (const juce::String& message) {
        view.notify (juce::MessageBoxIconType::WarningIcon, "Failed to create vocal", UserMessages::forGeneration (message), [this] { finished(); });
    };
    handler.onJobCreated = [this] (const juce::String&) { view.repaint(); };
    // Copies the handler's out-of-date state onto the time line, so the ruler shows it.
    handler.onOutOfDateChanged = [this] {
        view.midiRegion->timeLine->audioOutOfDate = view.wavHandler->isOutOfDate();
        view.midiRegion->timeLine->repaint();
    };

    view.generateButton->onGenerate = [this] {
        // A note the voice cannot sing is shown, not sent to be refused.
        if (refuseUnsingable())
        {
            view.generateButton->showGenerateFace();
            return;
        }

        // The player already holds the song as it stands: it is written to the result
        // folder as it is, not sung again.
        auto& loaded = *view.wavHandler;

        // All four must hold: a loaded WAV, not out of date, a known digest, and no live render
        // running. Only then is the loaded audio kept without rendering again.
        if (loaded.wavReady && ! loaded.isOutOfDate() && loaded.loadedDigest().isNotEmpty() && ! view.liveRender->isWorking())
        {
            loaded.keep();
            finished();
            return;
        }

        // Generate's own render replaces the background one.
        view.liveRender->cancel();
        const auto request = view.buildRequest (false);
        // The notes are locked before the request goes out. `leaveBusyState` unlocks them.
        view.midiRegion->notePanel->setBusy (true);
        view.wavHandler->generate (request);
    };
    view.generateButton->onCancel = [this] {
        view.wavHandler->cancel();
        leaveBusyState();
        view.updateGenerateEnabled();
    };
}

bool GenerationFlow::refuseUnsingable()
{
    const auto range = VoiceRange::of (view.voice);
    const auto ids = view.document.idsInOrder();
    const auto notes = view.document.notesWithWords (true);
    auto& region = *view.midiRegion;

    // The i-th note is paired with the i-th id, stopping at the shorter list.
    for (int i = 0; i < notes.size() && i < (int) ids.size(); ++i)
    {
        const auto& note = notes.getReference (i);
        // The document's notes carry their chosen or marked readings: either makes a note sung.
        const auto sung = note.word.isNotEmpty() || note.reading.isNotEmpty();

        // A note with neither word nor reading is skipped even when it is out of range.
        if (! sung || range.contains (note.pitch))
            continue;

        // Selects only the offending note and scrolls both time and keys to it, before the message
        // appears.
        region.notePanel->selectOnly ({ ids[(size_t) i] });
        region.centreOn (note.start);
        region.centreKeysOn ({ note });

        const auto where = region.positionAt (note.start);
        // The beat is shown as at least 1. The top of the range is shown as `getEnd() - 1`, the
        // highest pitch below the range's end.
        const auto text = juce::String (juce::CharPointer_UTF8 ("第 ")) + juce::String (where.bar) + juce::String (juce::CharPointer_UTF8 (" 小節第 ")) + juce::String (juce::jmax (1, where.beat))
                          + juce::String (juce::CharPointer_UTF8 (" 拍的音符 ")) + VoiceRange::nameOf (note.pitch) + juce::String (juce::CharPointer_UTF8 (" 超出這個聲音能唱的範圍（"))
                          + VoiceRange::nameOf (range.getStart()) + juce::String (juce::CharPointer_UTF8 ("–")) + VoiceRange::nameOf (range.getEnd() - 1)
                          + juce::String (juce::CharPointer_UTF8 ("）。\n已選取這個音符：請把它移到鍵盤上沒有陰影的音高，再生成。"));
        view.notify (juce::MessageBoxIconType::WarningIcon, "Failed to create vocal", text, [] {});
        // Only the first offending note is reported.
        return true;
    }

    return false;
}

void GenerationFlow::leaveBusyState()
{
    auto& player = view.wavPlayer;
    auto& timeLine = *view.midiRegion->timeLine;

    view.midiRegion->notePanel->setBusy (false);
    // The audio's end is turned into ticks through the tempo map and the song's ticks per beat.
    timeLine.audioEndTick = view.tempoEditor.tickAtSeconds (player.transportSource.getLengthInSeconds(), view.metadata.ticksPerBeat);
    timeLine.repaint();

    // The player's buttons are enabled only when the transport holds audio of non-zero length.
    player.setButtonsEnabled (player.transportSource.getTotalLength() > 0);
    view.wavHandler->showLoadedWav();
    view.repaint();
}

void GenerationFlow::resumeLastRun()
{
    auto& config = view.config;
    const auto job = config.generatingJob, score = config.generatingScore;

    // An empty job means no generation was under way at close.
    if (job.isEmpty())
        return;

    auto& handler = *view.wavHandler;

    // Resumes only when the stored score digest equals the current song's digest. Like Generate,
    // it first cancels the background render and locks the notes.
    if (score.isNotEmpty() && score == handler.currentDigest())
    {
        view.liveRender->cancel();
        view.generateButton->showCancelFace();
        view.midiRegion->notePanel->setBusy (true);
        handler.resume (job, score);
        return;
    }

    // Both fields are cleared, so the next save of `config.json` no longer holds the lost job and
    // the notice is not repeated.
    config.generatingJob = {};
    config.generatingScore = {};
    view.notify (juce::MessageBoxIconType::InfoIcon,
                 juce::String (juce::CharPointer_UTF8 ("上次的歌聲生成沒有完成")),
                 juce::String (juce::CharPointer_UTF8 ("程式關閉時正在生成的歌聲沒有保留下來：歌曲在那之後改過了。請再按一次「歌聲生成」。")),
                 {});
}

// Cancels the handler, then does what a finished run does, including restoring the Generate face.
void GenerationFlow::cancel()
{
    view.wavHandler->cancel();
    finished();
}

void GenerationFlow::finished()
{
    leaveBusyState();
    view.generateButton->showGenerateFace();
    view.updateGenerateEnabled();
}
