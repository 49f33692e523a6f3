#include "ListeningFlow.h"

#include "MainView.h"
#include "UserMessages.h"

ListeningFlow::ListeningFlow (MainView& v)
    : view (v)
{
    auto& config = view.config;
    auto& playback = view.playback;

    view.switches = std::make_unique<PlaybackSwitches> (config);
    view.addAndMakeVisible (*view.switches);
    auto& switches = *view.switches;

    // Pitches are heard as they are drawn, moved or clicked on the keys.
    const auto hear = [this] (int pitch) {
        if (view.config.notePreview)
            view.playback.preview.play (pitch);
    };
    view.midiRegion->notePanel->noteBox.onPitchTouched = hear;
    view.keyboard.onKeyClicked = hear;

    hearSettings();
    switches.onMetronomeChanged = [this] { hearSettings(); };
    switches.onAccompanimentChanged = [this] { hearSettings(); };

    playback.backing.onLoaded = [this] {
        if (const auto problem = view.playback.backing.problem(); problem.isNotEmpty())
            view.notify (juce::MessageBoxIconType::WarningIcon,
                         "Error",
                         juce::String (juce::CharPointer_UTF8 ("無法播放伴奏音檔「")) + juce::File (view.document.backingTrack).getFileName() + juce::String (juce::CharPointer_UTF8 ("」：")) + problem
                             + juce::String (juce::CharPointer_UTF8 ("。\n請確認檔案還在原處，而且是 WAV、FLAC 或 Ogg 聲音檔。")),
                         {});
    };

    switches.onLiveChanged = [this] {
        view.liveProblem = {};
        view.status->repaint();
        view.songMayHaveChanged();
    };

    view.liveRender = std::make_unique<LiveRender> (config, Settings::resolve (config.folder()).getChildFile ("live"));
    auto& live = *view.liveRender;
    view.wavHandler->cacheFolder = live.folder();
    live.keepFiles = [this] { return juce::StringArray (view.wavHandler->wavPath, view.config.wavFile); };
    live.onWorkingChanged = [this] { view.switches->setWorking (view.liveRender->isWorking()); };
    live.onFailed = [this] (const juce::String& message) {
        // Said on the line under the roll: a box for every keystroke's render would be a trap.
        view.liveProblem = juce::String (juce::CharPointer_UTF8 ("即時試聽沒有更新：")) + juce::StringArray::fromLines (UserMessages::forGeneration (message))[0];
        view.status->repaint();
    };
    live.onRendered = [this] (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& digest) { rendered (std::move (wav), file, digest); };
}

void ListeningFlow::hearSettings()
{
    auto& config = view.config;
    auto& playback = view.playback;
    playback.metronome.enabled = config.metronome;

    // One switch and level for what plays beside the voice, the file's parts or the
    // backing track, whichever the song has.
    playback.accompaniment.muted = ! config.accompanimentOn;
    playback.accompaniment.volume = (float) config.accompanimentVolume;
    playback.backing.muted = ! config.accompanimentOn;
    playback.backing.volume = (float) config.accompanimentVolume;
}

void ListeningFlow::rendered (std::shared_ptr<const juce::MemoryBlock> wav, const juce::File& file, const juce::String& digest)
{
    // Generate's own WAV is on its way and wins.
    if (view.wavHandler->isGenerating())
        return;

    if (view.wavHandler->swapInWav (std::move (wav), file, digest))
        view.liveProblem = {};

    view.status->repaint();
}

void ListeningFlow::songSettled (createVocalRequest sung, const juce::String& digest)
{
    const auto& handler = *view.wavHandler;
    const auto& document = view.document;

    // The player already holding this song, or generate under way, leaves nothing to render.
    const auto upToDate = handler.wavReady && handler.loadedDigest() == digest;
    const auto wanted = view.config.liveRendering && ! upToDate && ! handler.isGenerating() && view.state.get() == StateController::loaded && view.midiRegion->canGenerate();

    // What is played beside the voice is not the service's to sing.
    sung.accompaniment.clear();
    view.liveRender->follow (sung, digest, wanted);

    auto& playback = view.playback;
    playback.metronome.setClicks (Metronome::clicksOf (view.metadata));

    // A backing track plays instead of the dropped file's parts.
    const auto& backing = document.backingTrack;
    playback.backing.setFile (backing);
    playback.accompaniment.setParts (backing.isEmpty() ? document.accompaniment : juce::Array<accompanimentPart>(), view.metadata);
    view.switches->setHasAccompaniment (! document.accompaniment.isEmpty() || backing.isNotEmpty());
}
