#include "GenerationFlow.h"

#include "MainView.h"

GenerationFlow::GenerationFlow (MainView& v)
    : view (v)
{
    auto& handler = *view.wavHandler;

    handler.onError = [this] (const juce::String& message) {
        view.notify (juce::MessageBoxIconType::WarningIcon, "Failed to create vocal", message, [this] { finished(); });
    };
    handler.onJobCreated = [this] (const juce::String&) { view.repaint(); };
    handler.onOutOfDateChanged = [this] {
        view.midiRegion->timeLine->audioOutOfDate = view.wavHandler->isOutOfDate();
        view.midiRegion->timeLine->repaint();
    };

    view.generateButton->onGenerate = [this] {
        const auto request = view.buildRequest (false);
        view.midiRegion->notePanel->setBusy (true);
        view.wavHandler->generate (request);
    };
    view.generateButton->onCancel = [this] {
        view.wavHandler->cancel();
        leaveBusyState();
        view.updateGenerateEnabled();
    };
}

void GenerationFlow::leaveBusyState()
{
    auto& player = view.wavPlayer;
    auto& timeLine = *view.midiRegion->timeLine;

    view.midiRegion->notePanel->setBusy (false);
    timeLine.audioEndTick = view.tempoEditor.tickAtSeconds (player.transportSource.getLengthInSeconds(), view.metadata.ticksPerBeat);
    timeLine.repaint();

    player.setButtonsEnabled (player.transportSource.getTotalLength() > 0);
    view.wavHandler->showLoadedWav();
    view.repaint();
}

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
