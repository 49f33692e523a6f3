/*
 * Builds the main window and wires its helpers to each other through callbacks: song edits,
 * commands, drops, note readings, and the generation and listening flows. Most callbacks reach
 * back into the view's shared config, document, metadata and state. The constructor's order
 * matters, because later steps dereference objects that earlier steps create. The constructor
 * restores the last WAV and working copy, and the audio device opens on a later message. A
 * one-second timer and the destructor both save the settings and the working copy.
 */
#include "MainView.h"

#include "score/Diagnostics.h"
#include "score/LyricRules.h"
#include "score/ProjectVersion.h"
#include "score/ScoreJson.h"
#include "score/VoiceRange.h"
#include "service/ServiceUrl.h"
#include "style/DefaultTypeface.h"
#include "UserMessages.h"

namespace
{
// Buttons, lists and sliders are used with the mouse and leave the keyboard where it
// was, so Space, the arrows and the editing keys keep acting on the roll.
void keepKeysOff (juce::Component& component)
{
    // Recurses into every level, so controls nested inside sub-panels are caught too. Text editors
    // are left as they are and still take the keyboard.
    for (auto* child : component.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr)
        {
            child->setWantsKeyboardFocus (false);
            child->setMouseClickGrabsKeyboardFocus (false);
        }

        keepKeysOff (*child);
    }
}
} // namespace

MainView::MainView (ClosableMessageBoxFunction notifier, const juce::String& keptFolder)
    : config (
        [notifier] (const juce::String& title, const juce::String& message) {
            // The settings' messages at start go through the same notifier.
            notifier (juce::MessageBoxIconType::NoIcon, title, message, {});
        },
        keptFolder)
    , notify (notifier)
{
    Diagnostics::write ("mac os version:" + juce::SystemStats::getOperatingSystemName());

    // Before anything is painted, so every unnamed font can show Chinese.
    DefaultTypeface::apply (getLookAndFeel());

    versionString = projectVersion;
    // Lets keyPressed receive keys whenever no child holds focus.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (keyboard);

    // The icon buttons say what they do when the pointer rests on them.
    const auto tip = [] (juce::SettableTooltipClient& control, const char* text) { control.setTooltip (juce::String (juce::CharPointer_UTF8 (text))); };
    tip (wavPlayer.playOrPause, "播放／暫停");
    tip (wavPlayer.stop, "停止");
    tip (wavPlayer.redo, "從頭播放");
    tip (modeController.editorButton, "畫音符");
    tip (modeController.selectorButton, "選取音符");

    addAndMakeVisible (modeController);
    addAndMakeVisible (gridController);
    addAndMakeVisible (wavPlayer);

    // A typed tempo or meter is an undo step; the step's apply does what follows from it.
    tempoEditor.onChange = [this] { songEdits->tempoTyped (metadata.tempoChanges); };
    addAndMakeVisible (tempoEditor);

    timeSignatureEditor.onChange = [this] { songEdits->meterTyped (metadata.timeSignatureChanges); };
    addAndMakeVisible (timeSignatureEditor);

    // Created before the status, song edits and key commands, all of which take its note panel or
    // the region itself.
    midiRegion = std::make_unique<MidiRegion> (rollView, document, state, wavPlayer, tempoEditor);
    midiRegion->addChangeListener (this);

    // Behind every other child, as text painted on the background.
    status = std::make_unique<SongStatus> (document, *midiRegion->notePanel, config, exportedFile, liveProblem, versionString);
    addAndMakeVisible (*status);
    status->toBack();
    // Creates trackMonitor, which the onApplied callback below reads through barsController.
    connectScorePanels();

    songEdits = std::make_unique<SongEdits> (document, state, config, *midiRegion, tempoEditor, timeSignatureEditor);
    songEdits->onApplied = [this] {
        // Positions typed from now on are read in the meter now in force.
        trackMonitor->barsController->barTable = buildBarTable (metadata.ticksPerBeat, metadata.timeSignatureChanges);
        scoreChanged();
        updateGenerateEnabled();
        repaint();
    };

    auto& lanes = *midiRegion->expressionArea;
    lanes.onCurveDrawn = [this] (auto lane, const auto& before, const auto& after) { songEdits->curveDrawn (lane, before, after); };
    // Notes changed from the lanes become one settings step on the note panel's edits, so they
    // undo with the other note edits.
    lanes.onNotesDrawn = [this] (std::vector<NoteChange> changes) { midiRegion->notePanel->edits.settingsStep (std::move (changes)); };
    lanes.onHeightDragged = [this] (int height) {
        // The keyboard's height depends on expressionHeight, so the layout is rerun.
        midiRegion->setExpressionHeight (height);
        resized();
    };

    songCommands = std::make_unique<SongCommands> (*this);
    fileMenu = std::make_unique<FileMenu> (*songCommands);
    drops.onSongFile = [this] (const juce::File& file) { songCommands->openFile (file); };
    // metadata.ticksPerBeat <= 0 means no song is loaded. A song is made first, so the dropped
    // track has one to attach to.
    drops.onAudioFile = [this] (const juce::File& file) {
        // A backing track on the empty roll starts a song to play it with.
        if (metadata.ticksPerBeat <= 0)
            songEdits->newSong (true);

        songEdits->backingTrackDropped (file.getFullPathName());
    };
    midiRegion->onFilesDropped = [this] (const juce::StringArray& files) { drops.drop (files); };
    keys = std::make_unique<KeyCommands> (*songCommands, *fileMenu, wavPlayer, *midiRegion);

    readings = std::make_unique<NoteReadings> (document, *midiRegion->notePanel, config);
    readings->onRefused = [this] (const juce::String& message) { notify (juce::MessageBoxIconType::WarningIcon, juce::String (juce::CharPointer_UTF8 ("讀音")), message, {}); };
    readings->onExpression = [this] (int id, juce::Component* target) { openNoteExpression (id, target); };

    // An interval of 0.0 makes the slider continuous. The skew puts defaultZoom at the slider's
    // middle.
    zoomSlider.setRange (RollView::minZoom, RollView::maxZoom, 0.0);
    zoomSlider.setSkewFactorFromMidPoint (RollView::defaultZoom);
    zoomSlider.setValue (rollView.zoom, juce::dontSendNotification);
    zoomSlider.onValueChange = [this] {
        rollView.zoom = zoomSlider.getValue();
        midiRegion->applyZoom();
    };
    // Set without notification, so a zoom made on the roll does not call applyZoom again.
    midiRegion->onZoomed = [this] { zoomSlider.setValue (rollView.zoom, juce::dontSendNotification); };

    volumeEditor = std::make_unique<VolumeEditor> (1.0f);
    volumeEditor->setSize (180, 40);
    volumeEditor->onVolumeChange = [this] (float volume) { wavPlayer.transportSource.setGain (volume); };
    volumeEditor->slider.setTooltip (juce::String (juce::CharPointer_UTF8 ("音量")));
    addAndMakeVisible (*volumeEditor);

    voiceListLookAndFeel = std::make_shared<VoiceListLookAndFeel>();
    voiceBox.addItem (VoiceListLookAndFeel::textOf (VoiceListLookAndFeel::femaleId), VoiceListLookAndFeel::femaleId);
    voiceBox.addItem (VoiceListLookAndFeel::textOf (VoiceListLookAndFeel::maleId), VoiceListLookAndFeel::maleId);
    voiceBox.setSelectedId (VoiceListLookAndFeel::maleId, juce::dontSendNotification);
    voiceBox.setLookAndFeel (voiceListLookAndFeel.get());
    addAndMakeVisible (voiceBox);

    choices = std::make_unique<UserChoices> (config, voiceBox, gridController, modeController);
    // Set before announceVoice, so the first announcement reaches it.
    choices->onVoiceChanged = [this] (const juce::String& model) {
        voice = model;
        keyboard.setSingable (VoiceRange::of (model));
        midiRegion->notePanel->repaint();
        songMayHaveChanged();

        // A voice chosen is judged at once, as the choice is made.
        if (wavHandler != nullptr)
            settle();
    };
    choices->announceVoice();

    // Must run before anything calls resized, because it creates the switches that resized lays
    // out.
    addGeneration();

    exportButton.setButtonText ("export midi");
    exportButton.onClick = [this] { songCommands->exportMidiToResultFolder(); };
    addAndMakeVisible (exportButton);

    openFolderButton.setButtonText ("open wav folder");
    openFolderButton.onClick = [this] {
        const auto folder = Settings::resolve (config.resultFolder);

        if (folder.isDirectory())
            folder.startAsProcess();
    };
    addAndMakeVisible (openFolderButton);

    // onLyricsChanged is not set yet, so this restore does not mark the song as changed or
    // repaint.
    document.setLyrics (config.lyrics);
    lyricsEditor.onLyricsChanged = [this] {
        updateGenerateEnabled();
        // Mirrored into config, so the timer's save keeps the lyrics.
        config.lyrics = document.lyrics();
        songMayHaveChanged();
        repaint();
    };
    addAndMakeVisible (lyricsEditor);

    setSize (initialWidth, initialHeight);

    connectConversion();
    // The flag is read in onScoreReady and passed to scoreArrived, to tell a score that arrives
    // during restore from a new drop.
    restoring = true;
    drops.restore();
    restoring = false;

    midiRegion->onNotesChanged = [this] {
        scoreChanged();
        repaint();
    };
    drops.onConverting = [this] {
        midiRegion->notePanel->setVisible (false);
        midiRegion->repaint();
    };
    // A generation that is still running is cancelled before the song under it is replaced.
    drops.onDropStarting = [this] {
        // A render must never land under another song's name or against another score.
        if (wavHandler->isGenerating())
            generation->cancel();

        songEdits->dropStarting();
    };
    // Refuses while a conversion runs. Otherwise it starts a song and reports success only when
    // that song has a tick resolution.
    midiRegion->onNeedSong = [this] {
        if (state.get() == StateController::converting)
            return false;

        songEdits->newSong (false);
        return metadata.ticksPerBeat > 0;
    };

    // The last WAV is loaded with the score it was made from before the working copy is restored.
    wavHandler->loadWavFile (config.wavFile, config.wavScore);
    songCommands->restoreWorkingCopy();
    songMayHaveChanged();
    readings->refresh();

    wavPlayer.onStop = [this] {
        midiRegion->setPlayPosition (0);
        midiRegion->centreOnPlayhead();
    };

    // Scanning and opening the audio device takes from a few to tens of milliseconds,
    // which the window need not wait for.
    juce::MessageManager::callAsync ([view = juce::Component::SafePointer<MainView> (this)] {
        if (view != nullptr)
            view->openAudio();
    });

    versionDialog = std::make_unique<VersionDialog> (config, versionString);
    versionDialog->setBounds (0, 0, getWidth(), getHeight());

    // Nothing listens where the version would be asked when the program's own service
    // could not start: the overlay says so instead, and stays.
    if (const auto problem = ServiceUrl::localServiceProblem(); problem.isNotEmpty())
        versionDialog->showServiceProblem (problem);
    else
        versionDialog->startRequest();
    versionDialog->setAlwaysOnTop (true);
    addAndMakeVisible (*versionDialog);

    // Runs after every child is added. The device selector is added later, so openAudio applies
    // this to it itself.
    keepKeysOff (*this);
    updateGenerateEnabled();
    // Once a second, timerCallback saves the settings and the working copy.
    startTimer (1000);
}

void MainView::openAudio()
{
    // Created here rather than in the constructor, which is why resized checks it for null.
    deviceSelector = std::make_unique<DeviceSelector> (deviceManager);
    deviceSelector->showError = [this] (const juce::String& title, const juce::String& message) {
        notify (juce::MessageBoxIconType::WarningIcon, title, message, {});
    };
    addAndMakeVisible (*deviceSelector);
    keepKeysOff (*deviceSelector);
    resized();

    // Zero inputs and two outputs, no saved device state, and the default device if that setup
    // fails.
    deviceManager.initialise (0, 2, nullptr, true);
    deviceManager.addAudioCallback (&audioSourcePlayer);
    // The playback mix is set as the source only after the callback is registered, and the
    // destructor undoes these in reverse order.
    audioSourcePlayer.setSource (&playback);
}

void MainView::connectScorePanels()
{
    // Runs only after trackMonitor, which is created below, exists.
    midiRegion->onPlayPosition = [this] (int tick, const BarsData& position) { trackMonitor->showPosition (tick, position); };

    // A mark on the ruler is edited in the field it shows in, from its own tick.
    midiRegion->timeLine->onEditMark = [this] (bool tempo, int tick) {
        midiRegion->setPlayPosition (tick);
        // The ruler mark's kind picks the tempo field or the meter field, and that field's editor
        // opens at the playhead just moved to the mark.
        InputLabel& field = tempo ? static_cast<InputLabel&> (*trackMonitor->tempoController) : *trackMonitor->timeSignatureController;
        field.edit();
    };
    midiRegion->timeLine->onRemoveMark = [this] (bool tempo, int tick) {
        if (tempo)
            tempoEditor.removeTempoAt (tick);
        else
            timeSignatureEditor.removeTimeSignatureAt (tick);
    };
    midiRegion->onScoreChanged = [this] (vocalMetadata header) {
        metadata = header;
        tempoEditor.setTempoChanges (metadata.ticksPerBeat, metadata.tempoChanges);
        timeSignatureEditor.setTimeSignatureChanges (metadata.timeSignatureChanges);
        // The bar table is built from the meter changes that were just given to the editor.
        trackMonitor->barsController->barTable = buildBarTable (metadata.ticksPerBeat, timeSignatureEditor.getTimeSignatureChanges());
    };

    trackMonitor = std::make_unique<TrackMonitor> (metadata, tempoEditor, timeSignatureEditor);
    trackMonitor->setSize (160, 30);
    trackMonitor->onSeek = [this] (int tick) {
        midiRegion->setPlayPosition (tick);
        midiRegion->centreOnPlayhead();
    };

    addAndMakeVisible (*midiRegion);
    addAndMakeVisible (*trackMonitor);
}

void MainView::addGeneration()
{
    // The handler writes progress.value, while the progress bar watches progress.shown.
    wavHandler = std::make_unique<WavHandler> (config, wavPlayer, progress.value);
    wavHandler->addChangeListener (this);
    wavHandler->setAlwaysOnTop (true);
    addAndMakeVisible (*wavHandler);

    progressBar = std::make_unique<juce::ProgressBar> (progress.shown);
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffffa500));
    addAndMakeVisible (*progressBar);

    generateButton = std::make_unique<GenerateButton>();
    addAndMakeVisible (*generateButton);
    generation = std::make_unique<GenerationFlow> (*this);
    listening = std::make_unique<ListeningFlow> (*this);

    // A generation the program was closed in the middle of, once the song as restored has
    // been judged.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainView> (this)] {
        if (safe != nullptr)
        {
            safe->settle();
            safe->generation->resumeLastRun();
        }
    });
}

void MainView::connectConversion()
{
    midiConverter.onResponse = [this] (const juce::String& text) { config.saveScoreText (text); };
    midiConverter.onLyrics = [this] (const juce::String& text) {
        // Set before the notes arrive, so they take their words from it; the drop's step
        // holds the lyrics from before.
        document.setLyrics (text);
    };
    midiConverter.onError = [this] (const juce::String& message) {
        notify (juce::MessageBoxIconType::NoIcon, "Error", UserMessages::forConversion (message, drops.droppedName), [this] { songEdits->conversionFailed(); });
    };
    midiConverter.onScoreReady = [this] (int length, createVocalRequest request) {
        exportedFile = {};
        // A default File means the converter has no file of its own, so the name saved in config
        // is used.
        const auto midiFile = midiConverter.midiFile == juce::File() ? config.midiFile : midiConverter.midiFile.getFullPathName();
        songEdits->scoreArrived (length, request, midiFile, restoring);
    };
}

MainView::~MainView()
{
    // The working copy is written before the timer stops. The voice box's look and feel is cleared
    // so the box keeps no pointer to it afterwards.
    keeper.settle();
    songCommands->writeWorkingCopy();
    stopTimer();
    audioSourcePlayer.setSource (nullptr);
    deviceManager.removeAudioCallback (&audioSourcePlayer);
    voiceBox.setLookAndFeel (nullptr);
}

void MainView::updateGenerateEnabled()
{
    const auto enabled = midiRegion->canGenerate();
    generateButton->generateButton->setEnabled (enabled);

    // A disabled button says what it waits for.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    const auto& lyrics = document.lyrics();
    juce::String tip;

    // The first matching reason wins. A song with no notes and bad lyrics shows the no-notes tip.
    if (enabled)
        tip = utf8 ("用這些音符和歌詞生成歌聲");
    else if (midiRegion->notePanel->noteBox.busy)
        tip = utf8 ("正在生成歌聲");
    else if (document.notes().empty())
        tip = utf8 ("還沒有音符：用鉛筆畫音符，或把 MIDI 檔拖進來");
    else if (const auto invalid = invalidLyricsPositions (lyrics); ! invalid.empty())
        tip = utf8 ("歌詞裡有不能唱的字元：") + describeCharacter (lyrics[invalid.front()]);
    else
        tip = utf8 ("音符還沒有歌詞：在歌詞欄輸入，每個字唱一個音符");

    generateButton->generateButton->setTooltip (tip);
    // Export is only offered while a song is in the loaded state.
    exportButton.setEnabled (state.get() == StateController::loaded);
}

void MainView::newSong()
{
    // Refused while a file converts or the note box is busy.
    if (state.get() == StateController::converting || midiRegion->notePanel->noteBox.busy)
        return;

    exportedFile = {};
    songEdits->newSong (true);

    // A new song has no vocal until it is rendered: the last song's is neither played nor
    // offered to drag out.
    wavHandler->forgetWav();
}

void MainView::openSong (const SongFile::Contents& song)
{
    if (wavHandler->isGenerating())
        generation->cancel();

    exportedFile = {};
    const auto female = song.score.model == VoiceListLookAndFeel::modelOf (VoiceListLookAndFeel::femaleId);
    // Sent synchronously, so onVoiceChanged has run before songEdits opens the song.
    voiceBox.setSelectedId (female ? VoiceListLookAndFeel::femaleId : VoiceListLookAndFeel::maleId, juce::sendNotificationSync);

    songEdits->open (song);

    config.wavFile = song.wavFile;
    config.wavScore = song.wavScore;

    // A saved WAV path whose file is gone is treated as no WAV.
    if (song.wavFile.isNotEmpty() && juce::File (song.wavFile).existsAsFile())
        wavHandler->loadWavFile (song.wavFile, song.wavScore);
    else
        wavHandler->forgetWav();

    // The keyboard is centred on the notes of the first instrument.
    midiRegion->centreKeysOn (song.score.instruments.getReference (0).notes);
    updateGenerateEnabled();
    repaint();
}

bool MainView::keyPressed (const juce::KeyPress& key)
{
    // Keys are ignored while the version overlay shows or a conversion runs.
    if (versionDialog->isVisible() || state.get() == StateController::converting)
        return false;

    return keys->keyPressed (key, getCurrentlyFocusedComponent(), this);
}

void MainView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The WAV handler reporting a change ends the busy state and restores the button face. Every
    // source then refreshes whether generate is enabled.
    if (source == wavHandler.get())
    {
        generation->leaveBusyState();
        generateButton->showGenerateFace();
        songMayHaveChanged();
    }

    updateGenerateEnabled();
    repaint();
}

void MainView::timerCallback()
{
    // The value is sampled before saving, so the status repaints only when the ability to keep the
    // settings changes.
    const auto couldNotKeep = config.cannotKeep();
    config.save();
    songCommands->writeWorkingCopy();

    if (config.cannotKeep() != couldNotKeep)
        status->repaint();
}

void MainView::resized()
{
    const auto W = getWidth(), H = getHeight();
    // The roll's top stays where the minimum window puts it; a taller window's room goes
    // to the keyboard and the roll.
    const auto T = juce::jmin (H, minimumHeightForLayout) - juce::jmin (H, 480);
    const auto rollHeight = juce::jmax (450, H - T - 30);

    status->setBounds (getLocalBounds());

    lyricsEditor.setBounds (20, 30, 250, 210);
    voiceBox.setBounds (300, 30, 220, 30);
    // For example, W = 1000 gives x = 1000 − 70 − 50 = 880.
    openFolderButton.setBounds (W - juce::jmin (W, 70) - 50, 130, 100, 40);
    exportButton.setBounds (openFolderButton.getX(), openFolderButton.getBottom() + 5, 100, 30);
    zoomSlider.setBounds (250, 270, 450, 30);
    keyboard.setBounds (20, T, 50, rollHeight - midiRegion->expressionHeight);

    const auto K = keyboard.getRight();
    // Example: W = 1200 and K = 70 give R = 1110, S = 120 and X = 1060. The generate, mode, grid
    // and track controls then line up leftward from X.
    const auto R = juce::jmax (0, W - K) - 20;
    const auto S = juce::jmin (R, 120);
    const auto X = K + R - S;
    const auto Y = T - 32;

    midiRegion->setBounds (K, T, R, rollHeight);
    wavPlayer.setBounds (40, T - 28, 105, 15);
    volumeEditor->setBounds (160, T - 48, 180, 40);
    progressBar->setBounds (X, Y, S, 25);
    wavHandler->setBounds (X, Y, S, 25);
    if (deviceSelector != nullptr)
        deviceSelector->setBounds (X - 160, T - 72, 280, 30);
    generateButton->setBounds (X - 93, Y, 80, 30);
    modeController.setBounds (X - 193, Y, 80, 30);
    gridController.setBounds (X - 293, Y, 80, 30);
    trackMonitor->setBounds (X - 483, Y, 160, 30);
    // The switches stay at least 480 wide, even when X leaves less room.
    switches->setBounds (140, T - 72, juce::jmax (480, X - 165 - 140), 24);

    // The overlay covers everything at any size while it shows.
    if (versionDialog != nullptr)
        versionDialog->setBounds (getLocalBounds());
}

void MainView::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

void MainView::openNoteExpression (int id, juce::Component* target)
{
    // A note that no longer exists opens nothing.
    const auto record = document.notes().find (id);

    if (record == document.notes().end())
        return;

    auto panel = std::make_unique<NoteExpressionPanel> (record->second);
    // The note is looked up again on each change because it may have been deleted since. Only
    // vibrato and portamento are copied, so the note's other fields stay as they now are.
    panel->onChanged = [this, id] (const vocalNote& changed) {
        const auto before = document.notes().find (id);

        if (before == document.notes().end())
            return;

        auto after = before->second;
        after.vibrato = changed.vibrato;
        after.portamento = changed.portamento;
        midiRegion->notePanel->edits.settingsStep ({ { id, before->second, after } });
    };
    // The call-out box takes ownership of the panel, so this is a non-owning pointer.
    noteExpression = panel.get();
    // With no target, the box points at a 10×10 area in the view's centre.
    const auto area = target != nullptr ? getLocalArea (target, target->getLocalBounds()) : getLocalBounds().withSizeKeepingCentre (10, 10);
    juce::CallOutBox::launchAsynchronously (std::move (panel), area, this);
}
