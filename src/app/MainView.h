#pragma once

#include "AsyncMessageBox.h"
#include "audio/DeviceSelector.h"
#include "audio/PlaybackMix.h"
#include "audio/VolumeEditor.h"
#include "audio/WavPlayer.h"
#include "Config.h"
#include "document/SongDocument.h"
#include "FileMenu.h"
#include "generation/GenerateButton.h"
#include "generation/LiveRender.h"
#include "generation/WavHandler.h"
#include "GenerationFlow.h"
#include "import/MidiConverter.h"
#include "KeyCommands.h"
#include "ListeningFlow.h"
#include "LyricsField.h"
#include "model/StateController.h"
#include "NoteReadings.h"
#include "PlaybackSwitches.h"
#include "roll/GridController.h"
#include "roll/Keyboard.h"
#include "roll/MidiRegion.h"
#include "roll/ModeController.h"
#include "roll/NoteExpressionPanel.h"
#include "score/vocalMetadata.h"
#include "ScoreKeeper.h"
#include "SharedProgress.h"
#include "SongCommands.h"
#include "SongDrops.h"
#include "SongEdits.h"
#include "SongStatus.h"
#include "style/VoiceListLookAndFeel.h"
#include "track/TempoEditor.h"
#include "track/TimeSignatureEditor.h"
#include "track/TrackMonitor.h"
#include "UserChoices.h"
#include "VersionDialog.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The window's whole content: the composition root that owns, places and connects every
// panel, and the shared score header, roll state and settings.
class MainView : public juce::Component
    , public juce::ChangeListener
    , public juce::Timer
{
public:
    static constexpr int initialWidth = 1000;
    static constexpr int initialHeight = 780;
    // The height the layout is drawn for; a taller view gives the rest to the roll.
    static constexpr int minimumHeightForLayout = 800;

    // Message boxes go through `notifier`, so tests see what would be shown.
    // The song kept in `keptFolder`, this copy's settings folder.
    explicit MainView (ClosableMessageBoxFunction notifier = AsyncMessageBox::showClosable, const juce::String& keptFolder = Config::defaultFolder);
    ~MainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Writes config.json, once a second.
    void timerCallback() override;

    // The notes, tempo or meter changed: the song grows to hold its notes at once, and is
    // saved and its WAV judged against it once the turn's changes are all made.
    void scoreChanged() { keeper.scoreChanged(); }

    // The words, the voice or the WAV changed: saved and judged as scoreChanged() says.
    void songMayHaveChanged() { keeper.songMayHaveChanged(); }

    // What scoreChanged() left for later, done now.
    void settle() { keeper.settle(); }
    createVocalRequest buildRequest (bool allNotes) { return keeper.buildRequest (allNotes); }

    // A new song of 16 bars of 4/4 at 120 bpm, 480 ticks a beat, without notes, as one
    // undo step (Ctrl+N asks about unsaved changes first, through the song commands).
    void newSong();

    // A song file's song in place of this one, with a new undo history.
    void openSong (const SongFile::Contents& song);

    // The keys of the roll and the transport, unless a text field has the keyboard.
    bool keyPressed (const juce::KeyPress& key) override;

    // The song: its header, voice, notes and history; the panels below refer to it, so it
    // goes after them.
    SongDocument document;
    vocalMetadata& metadata { document.header };
    juce::String& voice { document.voice };
    StateController state;
    Config config;

    // Declared before the panels that refer to them, so they are destroyed after them.
    SharedProgress progress;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer audioSourcePlayer;
    LyricsField lyricsEditor { document };
    juce::Slider zoomSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    Keyboard keyboard;
    RollView rollView { metadata, keyboard };
    WavPlayer wavPlayer;
    PlaybackMix playback { wavPlayer.transportSource };
    ModeController modeController { rollView };
    GridController gridController { rollView };
    TempoEditor tempoEditor;
    TimeSignatureEditor timeSignatureEditor;
    MidiConverter midiConverter { config, tempoEditor, timeSignatureEditor };
    SongDrops drops { state, midiConverter, document, config };
    std::unique_ptr<WavHandler> wavHandler;
    std::unique_ptr<MidiRegion> midiRegion;
    std::unique_ptr<SongEdits> songEdits;
    std::unique_ptr<NoteReadings> readings;
    std::unique_ptr<SongCommands> songCommands;
    std::unique_ptr<FileMenu> fileMenu;
    std::unique_ptr<KeyCommands> keys;
    std::unique_ptr<VersionDialog> versionDialog;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<TrackMonitor> trackMonitor;
    std::unique_ptr<VolumeEditor> volumeEditor;
    std::unique_ptr<GenerateButton> generateButton;
    std::unique_ptr<GenerationFlow> generation;
    std::unique_ptr<LiveRender> liveRender;
    std::unique_ptr<PlaybackSwitches> switches;
    std::unique_ptr<ListeningFlow> listening;
    // Why the last live render failed, on the line under the roll until one succeeds.
    juce::String liveProblem;
    std::unique_ptr<DeviceSelector> deviceSelector;
    std::shared_ptr<VoiceListLookAndFeel> voiceListLookAndFeel;
    juce::ComboBox voiceBox;
    std::unique_ptr<UserChoices> choices;
    juce::TooltipWindow tooltips { this, 600 };
    juce::TextButton openFolderButton;
    juce::TextButton exportButton;
    // The MIDI file last exported, shown on the status line until the song changes.
    juce::String exportedFile;
    juce::String versionString;
    std::unique_ptr<SongStatus> status;
    ClosableMessageBoxFunction notify;

    void updateGenerateEnabled();

    // A note's glides and vibrato, in a box beside the note on the roll (`target`); each
    // change in it is one undo step.
    void openNoteExpression (int id, juce::Component* target);
    juce::Component::SafePointer<NoteExpressionPanel> noteExpression;

private:
    // The device list and the output device, once the message loop runs.
    void openAudio();
    void connectScorePanels();
    void addGeneration();
    void connectConversion();

    ScoreKeeper keeper { *this };
    // The last session's score is being put back: not a step to undo.
    bool restoring = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
