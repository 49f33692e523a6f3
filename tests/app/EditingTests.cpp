#include "document/CurveEdit.h"
#include "import/MidiExporter.h"
#include "score/ScoreJson.h"
#include "support/MainViewFixture.h"
#include "support/MouseEvents.h"
#include "support/ScoreComparisons.h"
#include "support/TestWav.h"
#include "support/Utf8.h"
#include "support/X11Session.h"

namespace
{
using K = juce::KeyPress;
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;

// A note as the score holds it, without its word.
struct Placed
{
    int start, end, pitch;

    bool operator== (const Placed& other) const { return start == other.start && end == other.end && pitch == other.pitch; }
};

std::ostream& operator<< (std::ostream& out, const Placed& p) { return out << "{" << p.start << ", " << p.end << ", " << p.pitch << "}"; }

// What the user would see of a song and what is stored of it.
struct Snapshot
{
    vocalMetadata header;
    std::vector<vocalNote> notes;
    juce::String lyrics, midiFile;

    bool operator== (const Snapshot& other) const { return header == other.header && notes == other.notes && lyrics == other.lyrics && midiFile == other.midiFile; }
    bool operator!= (const Snapshot& other) const { return ! (*this == other); }
};

std::ostream& operator<< (std::ostream& out, const Snapshot& s)
{
    out << s.header.ticksPerBeat << " tpb, " << s.header.numberOfBars << " bars, " << s.notes.size() << " notes:";
    for (const auto& n : s.notes)
        out << " " << n.start << "-" << n.end << "/" << n.pitch << "/" << n.word;
    return out << " lyrics " << s.lyrics << " file " << s.midiFile;
}

// The main view in a window of its own, so keys arrive as the window's peer hands them
// out: to the component with the keyboard focus first, then up through its parents.
struct EditingTest : public MainViewFixture
{
    EditingTest()
    {
        view = open();
        view->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        view->setVisible (true);

        activate();
        pumpPostedMessages();
        view->newSong();
        type (*view, utf8 ("一二三四五六七八"));
        view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));
        pumpMessagesFor (30);
        focusOnTheRoll();
    }

    ~EditingTest() override { view = nullptr; }

    void SetUp() override { ASSERT_TRUE (session.problem().isEmpty()) << session.problem(); }

    // The window manager activates the window as a click would; the focus event that
    // follows gives the keyboard to the view, and only after it does the test move it.
    void activate()
    {
        const auto window = juce::String ((juce::uint64) (juce::pointer_sized_uint) view->getWindowHandle());
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            // Until the window is mapped and the window manager has taken it, activation fails.
            X11Session::run ({ "xdotool", "windowactivate", window }, 2000);

            if (pumpMessagesUntil ([&] { return view->getPeer()->isFocused() && view->hasKeyboardFocus (true); }, 250))
                break;
        }
    }

    // Presses keys into a text field, giving it the keyboard back first should a busy
    // display's window manager have taken the window's activation away.
    void pressInto (juce::Component& field, std::initializer_list<K> keys)
    {
        for (const auto& key : keys)
        {
            if (! field.hasKeyboardFocus (false))
            {
                activate();
                field.grabKeyboardFocus();
            }

            press (key);
        }
    }

    void focusOnTheRoll() { view->midiRegion->notePanel->grabKeyboardFocus(); }

    void press (const K& key)
    {
        view->getPeer()->handleKeyPress (key);
        pumpPostedMessages();
    }

    void press (std::initializer_list<K> keys)
    {
        for (const auto& key : keys)
            press (key);
    }

    NotePanel& panel() { return *view->midiRegion->notePanel; }

    std::vector<Placed> placed()
    {
        std::vector<Placed> result;
        for (const auto& note : panel().noteBox.notes)
            result.push_back ({ note->start, note->end, note->pitch });
        return result;
    }

    // The notes as the song document holds them, and as the roll shows them, both sorted.
    std::pair<std::vector<Placed>, std::vector<Placed>> documentAndRoll()
    {
        const auto order = [] (std::vector<Placed> notes) {
            std::sort (notes.begin(), notes.end(), [] (const Placed& a, const Placed& b) { return std::tie (a.start, a.pitch, a.end) < std::tie (b.start, b.pitch, b.end); });
            return notes;
        };
        std::vector<Placed> held;
        for (const auto& note : view->document.notesInOrder())
            held.push_back ({ note.start, note.end, note.pitch });
        return { order (held), order (placed()) };
    }

    // The notes as midi.json holds them.
    std::vector<Placed> stored()
    {
        midiConverterResult saved;
        EXPECT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
        std::vector<Placed> result;
        if (! saved.instruments.isEmpty())
            for (const auto& note : saved.instruments[0].notes)
                result.push_back ({ note.start, note.end, note.pitch });
        return result;
    }

    Snapshot snapshot()
    {
        Snapshot s { view->metadata, {}, view->lyricsEditor.getText(), view->config.midiFile };
        for (const auto& note : panel().noteBox.notes)
            s.notes.push_back (note->toRecord());
        return s;
    }

    void select (int fromTick, int toTick) { panel().noteBox.selectInRange (fromTick, toTick, 0, 127); }

    X11Session session;
    std::unique_ptr<MainView> view;
};

const std::vector<Placed> start { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 64 } };
} // namespace

TEST_F (EditingTest, EachShortcutChangesTheScoreAndUndoesInItsSteps)
{
    struct Case
    {
        const char* name;
        int selectFrom, selectTo; // ticks the selected notes lie within
        int playhead;
        std::vector<K> keys;
        int steps; // undo steps the keys made
        std::vector<Placed> after;
        const char* words; // of the notes in time order, "＿" for a gap
    };

    // The notes 一 二 三, and the words typed ahead for notes to come.
    const Case cases[] = {
        { "Backspace", 480, 960, 0, { K (K::backspaceKey) }, 1, { { 0, 480, 60 }, { 960, 1440, 64 } }, "一三" },
        { "Delete", 480, 960, 0, { K (K::deleteKey) }, 1, { { 0, 480, 60 }, { 960, 1440, 64 } }, "一三" },
        { "Ctrl+A, Delete", 0, 0, 0, { K ('a', ctrl, 0), K (K::deleteKey) }, 1, {}, "" },
        { "Up", 480, 960, 0, { K (K::upKey) }, 1, { { 0, 480, 60 }, { 480, 960, 63 }, { 960, 1440, 64 } }, "一二三" },
        { "Down", 480, 960, 0, { K (K::downKey) }, 1, { { 0, 480, 60 }, { 480, 960, 61 }, { 960, 1440, 64 } }, "一二三" },
        { "Shift+Up", 480, 960, 0, { K (K::upKey, shift, 0) }, 1, { { 0, 480, 60 }, { 480, 960, 74 }, { 960, 1440, 64 } }, "一二三" },
        { "Shift+Down", 480, 960, 0, { K (K::downKey, shift, 0) }, 1, { { 0, 480, 60 }, { 480, 960, 50 }, { 960, 1440, 64 } }, "一二三" },
        { "Right, a grid step", 480, 960, 0, { K (K::rightKey) }, 1, { { 0, 480, 60 }, { 960, 1440, 62 }, { 960, 1440, 64 } }, "一二三" },
        // A note moved past another takes its word along.
        { "Left twice", 960, 1440, 0, { K (K::leftKey), K (K::leftKey) }, 2, { { 0, 480, 60 }, { 0, 480, 64 }, { 480, 960, 62 } }, "一三二" },
        // A copy among the notes takes a gap; one after them all the next word typed.
        { "Ctrl+D", 0, 960, 0, { K ('d', ctrl, 0) }, 1, { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 64 }, { 960, 1440, 60 }, { 1440, 1920, 62 } }, "一二＿三四" },
        { "Ctrl+C, Ctrl+V", 0, 960, 3840, { K ('c', ctrl, 0), K ('v', ctrl, 0) }, 1, { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 64 }, { 3840, 4320, 60 }, { 4320, 4800, 62 } }, "一二三四五" },
        { "Ctrl+X, Ctrl+V", 0, 480, 1920, { K ('x', ctrl, 0), K ('v', ctrl, 0) }, 2, { { 480, 960, 62 }, { 960, 1440, 64 }, { 1920, 2400, 60 } }, "二三四" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel().setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));
        view->document.setLyrics (utf8 ("一二三四五六七八"));
        select (c.selectFrom, c.selectTo);
        view->midiRegion->setPlayPosition (c.playhead);
        pumpMessagesFor (30);

        for (const auto& key : c.keys)
            press (key);

        auto sorted = [] (std::vector<Placed> notes) {
            std::sort (notes.begin(), notes.end(), [] (const Placed& a, const Placed& b) { return std::tie (a.start, a.pitch, a.end) < std::tie (b.start, b.pitch, b.end); });
            return notes;
        };
        EXPECT_EQ (sorted (placed()), sorted (c.after));
        EXPECT_EQ (stored(), placed());
        EXPECT_EQ (documentAndRoll().first, documentAndRoll().second);

        // Each word stays on its note.
        juce::String words;
        for (const auto& note : panel().noteBox.notes)
            words += note->word.isEmpty() ? utf8 ("＿") : note->word;
        EXPECT_EQ (words, utf8 (c.words));

        for (int i = 0; i < c.steps; ++i)
            press (K ('z', ctrl, 0));
        EXPECT_EQ (placed(), start);
        EXPECT_EQ (stored(), start);

        for (int i = 0; i < c.steps; ++i)
            press (K ('z', ctrl | shift, 0));
        EXPECT_EQ (sorted (placed()), sorted (c.after));
        EXPECT_EQ (documentAndRoll().first, documentAndRoll().second);
    }
}

TEST_F (EditingTest, PastedAndDuplicatedNotesBecomeTheSelection)
{
    select (0, 960);
    press ({ K ('d', ctrl, 0), K (K::upKey) });

    // The copies went up, the originals stayed.
    EXPECT_EQ (placed(), (std::vector<Placed> { { 0, 480, 60 }, { 480, 960, 62 }, { 960, 1440, 61 }, { 960, 1440, 64 }, { 1440, 1920, 63 } }));
}

TEST_F (EditingTest, UndoGoesAllTheWayBackAndRedoAllTheWayForward)
{
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, convertedScore });
    std::vector<Snapshot> states { snapshot() };
    const auto step = [&] (std::function<void()> change) {
        change();
        pumpMessagesFor (30);
        focusOnTheRoll();
        states.push_back (snapshot());
        ASSERT_NE (states.back(), states[states.size() - 2]) << "the change changed nothing";
        const auto [held, onRoll] = documentAndRoll();
        EXPECT_EQ (held, onRoll) << "after step " << states.size() - 1;
    };

    // A note drawn, a note dragged a beat later and a row up, one stretched.
    step ([&] {
        view->modeController.choose (ModeController::drawMode);
        const auto row = rowOfPitch (view->keyboard, 65);
        const auto at = juce::Point<float> ((float) panel().xAtTick (1920) + 2.0f, row.getStart() + row.getLength() / 2);
        panel().mouseDown (mouseEventOn (panel(), at));
        panel().mouseUp (mouseEventOn (panel(), at));
    });
    step ([&] {
        auto& note = *panel().noteBox.notes[0];
        note.mouseMove (mouseEventOn (note, { note.getWidth() / 2.0f, 3.0f }));
        const juce::Point<float> from (note.getWidth() / 2.0f, 3.0f);
        const auto to = from + juce::Point<float> (96.0f * 3, -(float) rowOfPitch (view->keyboard, 60).getLength());
        note.mouseDown (mouseEventOn (note, from));
        note.mouseDrag (mouseEventOn (note, to, from, {}, true));
        note.mouseUp (mouseEventOn (note, to, from, {}, true));
    });
    step ([&] {
        auto& note = *panel().noteBox.notes.back();
        const juce::Point<float> from (note.getWidth() - 2.0f, 3.0f);
        note.mouseMove (mouseEventOn (note, from));
        note.mouseDown (mouseEventOn (note, from));
        note.mouseDrag (mouseEventOn (note, from + juce::Point<float> (96.0f, 0.0f), from, {}, true));
        note.mouseUp (mouseEventOn (note, from + juce::Point<float> (96.0f, 0.0f), from, {}, true));
    });

    // Tempo and meter typed, notes nudged and deleted, a file dropped, a new song.
    const auto enter = [&] (InputLabel& label, const char* text) {
        label.editor->setVisible (true);
        label.editor->setText (text, false);
        label.editor->onReturnKey();
    };
    step ([&] { enter (*view->trackMonitor->tempoController, "96"); });
    step ([&] { enter (*view->trackMonitor->timeSignatureController, "3/4"); });
    step ([&] {
        select (0, 2000);
        press (K (K::upKey, shift, 0));
    });
    step ([&] { press (K (K::backspaceKey)); });
    step ([&] {
        const auto midi = home.file ("song.mid");
        midi.replaceWithText ("MThd");
        view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded; }));
    });
    step ([&] { press (K ('n', ctrl, 0)); });

    for (size_t i = states.size() - 1; i > 0; --i)
    {
        press (K ('z', ctrl, 0));
        EXPECT_EQ (snapshot(), states[i - 1]) << "undo to state " << i - 1;
        const auto [held, onRoll] = documentAndRoll();
        EXPECT_EQ (held, onRoll) << "undo to state " << i - 1;
    }

    // Nothing more to undo: the score stays.
    press (K ('z', ctrl, 0));
    EXPECT_EQ (snapshot(), states[0]);

    for (size_t i = 1; i < states.size(); ++i)
    {
        press (K ('y', ctrl, 0));
        EXPECT_EQ (snapshot(), states[i]) << "redo to state " << i;
        const auto [held, onRoll] = documentAndRoll();
        EXPECT_EQ (held, onRoll) << "redo to state " << i;
    }

    // The file on disk follows too.
    EXPECT_TRUE (stored().empty());
    for (int i = 0; i < 3; ++i)
        press (K ('z', ctrl, 0));
    EXPECT_EQ (stored().size(), states[states.size() - 4].notes.size());
    EXPECT_EQ (view->tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 96.0 } }));
}

TEST_F (EditingTest, AChangeAfterAnUndoDropsTheRedoSteps)
{
    select (480, 960);
    press ({ K (K::upKey), K (K::upKey), K ('z', ctrl, 0) });
    EXPECT_EQ (placed()[1].pitch, 63);

    press (K (K::downKey));
    EXPECT_EQ (placed()[1].pitch, 62);

    press (K ('z', ctrl | shift, 0));
    EXPECT_EQ (placed()[1].pitch, 62);

    press ({ K ('z', ctrl, 0), K ('z', ctrl, 0) });
    EXPECT_EQ (placed(), start);
}

TEST_F (EditingTest, AtLeastTwoHundredStepsAreKept)
{
    select (480, 960);
    for (int i = 0; i < 210; ++i)
        view->getPeer()->handleKeyPress (K (K::rightKey));
    pumpMessagesFor (30);
    ASSERT_EQ (placed().back().start, 480 + 210 * 480);

    for (int i = 0; i < 210; ++i)
        view->getPeer()->handleKeyPress (K ('z', ctrl, 0));
    pumpMessagesFor (30);

    EXPECT_EQ (placed(), start);
}

TEST_F (EditingTest, TheKeysDoNothingWhileATextFieldHasTheKeyboard)
{
    select (480, 960);
    view->lyricsEditor.grabKeyboardFocus();
    ASSERT_TRUE (view->lyricsEditor.hasKeyboardFocus (false));
    const auto bars = view->metadata.numberOfBars;

    pressInto (view->lyricsEditor, { K ('a', ctrl, 0), K (K::deleteKey), K ('d', ctrl, 0), K (K::upKey), K ('n', ctrl, 0), K ('v', ctrl, 0), K ('z', ctrl, 0), K ('=', ctrl, 0) });

    EXPECT_EQ (placed(), start);
    EXPECT_EQ (view->metadata.numberOfBars, bars);
    EXPECT_DOUBLE_EQ (view->zoomSlider.getValue(), 0.2);

    // Saving is no typing key: Ctrl+S works while the words are typed.
    pressInto (view->lyricsEditor, { K ('s', ctrl, 0) });
    EXPECT_EQ (dialogs, juce::StringArray ({ "save: Save the song" }));
    EXPECT_TRUE (view->lyricsEditor.hasKeyboardFocus (false));

    // The tempo field is a text field too.
    auto& tempo = *view->trackMonitor->tempoController;
    tempo.mouseDoubleClick (mouseEventOn (tempo, { 10.0f, 10.0f }));
    ASSERT_TRUE (tempo.editor->hasKeyboardFocus (false));
    pressInto (*tempo.editor, { K (K::backspaceKey), K ('d', ctrl, 0) });
    EXPECT_EQ (placed(), start);

    // Back on the roll, the keys act again.
    focusOnTheRoll();
    press (K (K::deleteKey));
    EXPECT_EQ (placed().size(), 2u);
}

TEST_F (EditingTest, TypedLyricsAreUndoStepsOfTheSongAndTheFieldsUndoKeepsToThem)
{
    const auto words = [&] {
        juce::StringArray result;
        for (const auto& note : panel().noteBox.notes)
            result.add (note->word);
        return result;
    };
    const auto lyrics = view->lyricsEditor.getText();
    ASSERT_EQ (words(), juce::StringArray (utf8 ("一"), utf8 ("二"), utf8 ("三")));

    // Cleared in the field: the notes lose their words at once.
    view->lyricsEditor.grabKeyboardFocus();
    pressInto (view->lyricsEditor, { K ('a', ctrl, 0), K (K::deleteKey) });
    EXPECT_EQ (view->lyricsEditor.getText(), juce::String());
    EXPECT_EQ (words(), juce::StringArray ({ "", "", "" }));

    focusOnTheRoll();
    select (480, 960);
    press (K (K::rightKey));
    const auto nudged = placed();
    ASSERT_NE (nudged, start);

    // The field's Ctrl+Z undoes typing only; the nudge is the last step, so nothing moves.
    pressInto (view->lyricsEditor, { K ('z', ctrl, 0) });
    EXPECT_EQ (placed(), nudged);
    EXPECT_EQ (view->lyricsEditor.getText(), juce::String());

    // From the roll every step comes back in turn, the typing too.
    focusOnTheRoll();
    press ({ K ('z', ctrl, 0), K ('z', ctrl, 0) });
    EXPECT_EQ (placed(), start);
    EXPECT_EQ (view->lyricsEditor.getText(), lyrics);
    EXPECT_EQ (words(), juce::StringArray (utf8 ("一"), utf8 ("二"), utf8 ("三")));
    EXPECT_EQ (view->config.lyrics, lyrics);

    press (K ('z', ctrl | shift, 0));
    EXPECT_EQ (view->lyricsEditor.getText(), juce::String());

    // Now typing is the step to undo, and the field undoes it.
    pressInto (view->lyricsEditor, { K ('z', ctrl, 0) });
    EXPECT_EQ (view->lyricsEditor.getText(), lyrics);
    EXPECT_EQ (placed(), start);
}

TEST_F (EditingTest, NudgesStopAtTheEdgesAndMoveTheSelectionAsOne)
{
    panel().setNotes (listOf<vocalNote> ({ { 0, 480, {}, 127 }, { 480, 960, {}, 120 }, { 960, 1440, {}, 0 } }));
    pumpMessagesFor (30);

    select (0, 480);
    press ({ K (K::upKey), K (K::leftKey), K (K::upKey, shift, 0) });
    EXPECT_EQ (placed()[0], (Placed { 0, 480, 127 }));

    // Together: the highest note stops the octave at 127.
    select (0, 960);
    press (K (K::upKey, shift, 0));
    EXPECT_EQ (placed()[0].pitch, 127);
    EXPECT_EQ (placed()[1].pitch, 120);
    press (K (K::downKey, shift, 0));
    EXPECT_EQ (placed()[0].pitch, 115);
    EXPECT_EQ (placed()[1].pitch, 108);

    select (960, 1440);
    press ({ K (K::downKey), K (K::downKey, shift, 0) });
    EXPECT_EQ (placed()[2], (Placed { 960, 1440, 0 }));

    // The blocked presses made no steps: one undo takes back the octave down.
    press (K ('z', ctrl, 0));
    EXPECT_EQ (placed()[0].pitch, 127);
    EXPECT_EQ (placed()[1].pitch, 120);

    // With the grid off, Left and Right move a beat.
    view->gridController.comboBox.setSelectedId (GridController::offId, juce::sendNotificationSync);
    select (960, 1440);
    press (K (K::rightKey));
    EXPECT_EQ (placed()[2], (Placed { 1440, 1920, 0 }));
}

TEST_F (EditingTest, PastingPastTheEndGrowsTheScore)
{
    select (0, 960);
    press (K ('c', ctrl, 0));

    // The room after the last bar: bar 17 begins at 16 bars of 1920 ticks.
    view->midiRegion->setPlayPosition (16 * 1920 + 960);
    press (K ('v', ctrl, 0));

    EXPECT_EQ (placed().back(), (Placed { 16 * 1920 + 1440, 16 * 1920 + 1920, 62 }));
    EXPECT_EQ (view->metadata.numberOfBars, 17);
    EXPECT_GE (view->midiRegion->scrollEnd(), 18.0 * 1920);

    midiConverterResult saved;
    ASSERT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
    EXPECT_EQ (saved.metadata.numberOfBars, 17);
}

TEST_F (EditingTest, SpacePlaysAndPausesAndHomeGoesToTheStart)
{
    const auto wav = home.file ("take.wav");
    const auto data = TestWav::sine (4.0);
    wav.replaceWithData (data.getData(), data.getSize());
    view->wavHandler->loadWavFile (wav.getFullPathName(), {});
    view->generation->leaveBusyState();
    ASSERT_TRUE (view->wavPlayer.playOrPause.isEnabled());

    view->midiRegion->setPlayPosition (960);
    press (K (K::spaceKey));
    EXPECT_TRUE (view->wavPlayer.transportSource.isPlaying());
    EXPECT_NEAR (view->wavPlayer.transportSource.getCurrentPosition(), 1.0, 0.2);

    press (K (K::spaceKey));
    EXPECT_FALSE (view->wavPlayer.transportSource.isPlaying());

    press (K (K::homeKey));
    EXPECT_EQ (view->rollView.playheadTick, 0);
    EXPECT_EQ (view->midiRegion->displayTick(), 0);
}

TEST_F (EditingTest, ZoomKeysAndCtrlWheelKeepTheirPointWhereItWas)
{
    auto& region = *view->midiRegion;
    const auto tickAt = [&] (double x) { return region.view.visibleStart + x / region.pixelsPerTick; };

    // Around the play head.
    region.setPlayPosition (4800);
    region.centreOnPlayhead();
    const auto x = region.xOfPlayhead();
    press (K ('=', ctrl, 0));
    EXPECT_DOUBLE_EQ (view->zoomSlider.getValue(), 0.25);
    EXPECT_NEAR (region.xOfPlayhead(), x, 0.5);
    press (K ('-', ctrl, 0));
    EXPECT_DOUBLE_EQ (view->zoomSlider.getValue(), 0.2);

    // Around the mouse: a wheel notch with Ctrl held, at x = 300 in the roll.
    const auto before = tickAt (300.0);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (ctrl);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.2f;
    const auto inPeer = region.localPointToGlobal (juce::Point<float> (300.0f, 200.0f)) - view->getScreenPosition().toFloat();
    view->getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer, juce::Time::currentTimeMillis(), wheel);
    juce::ModifierKeys::currentModifiers = {};
    pumpMessagesFor (30);

    EXPECT_NEAR (view->zoomSlider.getValue(), 0.24, 1e-9);
    EXPECT_NEAR (tickAt (300.0), before, 1.0 / region.pixelsPerTick);

    // Within the slider's range.
    for (int i = 0; i < 20; ++i)
        press (K ('=', ctrl, 0));
    EXPECT_DOUBLE_EQ (view->zoomSlider.getValue(), 0.8);
}

// Zoomed all the way out, a long song is seen whole: 32 bars of 4/4 in 1000 pixels.
TEST_F (EditingTest, ZoomingOutShowsThirtyTwoBarsInAThousandPixels)
{
    auto& region = *view->midiRegion;
    view->metadata.numberOfBars = 40;
    region.showScore (40 * 1920, {});

    for (int i = 0; i < 30; ++i)
        press (K ('-', ctrl, 0));

    EXPECT_DOUBLE_EQ (view->zoomSlider.getValue(), RollView::minZoom);
    EXPECT_GE (1000.0 / region.pixelsPerTick, 32.0 * 1920.0);

    // The slider reaches the same far zoom, and the one a song opens at sits in its middle.
    EXPECT_NEAR (view->zoomSlider.valueToProportionOfLength (RollView::defaultZoom), 0.5, 1e-6);
}

TEST_F (EditingTest, ExportMidiWritesTheScoreBesideTheWavsAndSaysWhere)
{
    view->config.midiFile = home.file ("melody.mid").getFullPathName();
    view->lyricsEditor.setText (utf8 ("天空"), true);
    pumpPostedMessages();
    ASSERT_TRUE (view->exportButton.isEnabled());
    EXPECT_EQ (view->exportButton.getY(), view->openFolderButton.getBottom() + 5);
    EXPECT_EQ (view->exportButton.getX(), view->openFolderButton.getX());

    const auto statusLine = [&] { return paintOf (*view).getClippedImage ({ 20, view->getHeight() - 30, view->getWidth() - 40, 30 }).createCopy(); };
    const auto lineBefore = statusLine();

    view->exportButton.triggerClick();
    pumpPostedMessages();
    const auto folder = Settings::resolve (view->config.resultFolder);
    const auto first = folder.getChildFile ("melody_0.mid");
    ASSERT_TRUE (first.existsAsFile());
    EXPECT_TRUE (shown.empty());

    // The status line now shows the file written.
    EXPECT_EQ (view->exportedFile, first.getFullPathName());
    const auto lineAfter = statusLine();
    bool changed = false;
    for (int y = 0; y < lineAfter.getHeight() && ! changed; ++y)
        for (int x = 0; x < lineAfter.getWidth() && ! changed; ++x)
            changed = lineAfter.getPixelAt (x, y) != lineBefore.getPixelAt (x, y);
    EXPECT_TRUE (changed);

    juce::MidiFile file;
    juce::FileInputStream in (first);
    int type = 0;
    ASSERT_TRUE (file.readFrom (in, true, &type));
    EXPECT_EQ (type, 1);
    EXPECT_EQ (file.getTimeFormat(), 480);
    ASSERT_EQ (file.getNumTracks(), 2);

    const auto& conductor = *file.getTrack (0);
    std::vector<int> tempos, meters;
    for (const auto* event : conductor)
    {
        if (event->message.isTempoMetaEvent())
            tempos.push_back (juce::roundToInt (event->message.getTempoSecondsPerQuarterNote() * 1.0e6));
        if (event->message.isTimeSignatureMetaEvent())
        {
            int n = 0, d = 0;
            event->message.getTimeSignatureInfo (n, d);
            meters.push_back (n * 100 + d);
        }
    }
    EXPECT_EQ (tempos, std::vector<int> { 500000 });
    EXPECT_EQ (meters, std::vector<int> { 404 });

    // Notes with their lyrics at their starts, as UTF-8.
    std::vector<std::pair<double, juce::String>> lyrics;
    std::vector<Placed> notes;
    auto melody = *file.getTrack (1);
    melody.updateMatchedPairs();
    for (const auto* event : melody)
    {
        if (event->message.isTextMetaEvent() && event->message.getMetaEventType() == 5)
            lyrics.push_back ({ event->message.getTimeStamp(), event->message.getTextFromTextMetaEvent() });
        if (event->message.isNoteOn())
            notes.push_back ({ (int) event->message.getTimeStamp(), (int) event->noteOffObject->message.getTimeStamp(), event->message.getNoteNumber() });
    }
    EXPECT_EQ (notes, start);
    EXPECT_EQ (lyrics, (std::vector<std::pair<double, juce::String>> { { 0.0, utf8 ("天") }, { 480.0, utf8 ("空") } }));

    // The next one takes the next free number.
    view->exportButton.triggerClick();
    pumpPostedMessages();
    EXPECT_TRUE (folder.getChildFile ("melody_1.mid").existsAsFile());

    // Nothing to export without a score.
    view->state.set (StateController::empty);
    view->songCommands->exportMidiToResultFolder();
    EXPECT_FALSE (folder.getChildFile ("melody_2.mid").exists());
}

// A double-click on a note opens a box with its word; what is typed there takes the note's
// place in the lyrics, in one step, and fills the notes after it.
TEST_F (EditingTest, AWordIsEditedOnItsNote)
{
    const auto doubleClick = [&] (MidiNote& note) {
        const auto at = note.localPointToGlobal (note.getLocalBounds().getCentre().toFloat()) - view->getScreenPosition().toFloat();
        auto* peer = view->getPeer();
        for (int i = 0; i < 2; ++i)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, juce::Time::currentTimeMillis());
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        }
        pumpPostedMessages();
    };
    auto& editor = panel().wordEditor;

    doubleClick (*panel().noteBox.notes[1]);
    ASSERT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getText(), utf8 ("二"));
    EXPECT_TRUE (editor.getBounds().intersects (panel().noteBox.notes[1]->getBounds()));

    editor.insertTextAtCaret (utf8 ("藍天"));
    pressInto (editor, { K (K::returnKey) });
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (view->document.lyrics(), utf8 ("一藍天四五六七八"));
    EXPECT_EQ (panel().noteBox.notes[2]->word, utf8 ("天"));

    focusOnTheRoll();
    press (K ('z', ctrl, 0));
    EXPECT_EQ (view->document.lyrics(), utf8 ("一二三四五六七八"));

    // Escape leaves the words be; a click elsewhere puts the typed one in.
    doubleClick (*panel().noteBox.notes[0]);
    editor.insertTextAtCaret (utf8 ("海"));
    pressInto (editor, { K (K::escapeKey) });
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (view->document.lyrics(), utf8 ("一二三四五六七八"));

    doubleClick (*panel().noteBox.notes[0]);
    editor.insertTextAtCaret (utf8 ("海"));
    focusOnTheRoll();
    pumpPostedMessages();
    EXPECT_FALSE (editor.isVisible());
    EXPECT_EQ (view->document.lyrics(), utf8 ("海二三四五六七八"));
}

// Typing a tempo on a bar line starts a mark there and keeps the others; the ruler shows
// every mark, a double-click on one opens its field and a right-click takes it out. Each
// is one undo step; nothing out of range is clamped in.
TEST_F (EditingTest, TempoAndMeterMarksAreAddedEditedAndRemovedOnTheRuler)
{
    auto& region = *view->midiRegion;
    auto& ruler = *region.timeLine;
    const auto peerPoint = [&] (juce::Point<float> inRuler) { return ruler.localPointToGlobal (inRuler) - view->getScreenPosition().toFloat(); };
    const auto clickRuler = [&] (juce::Point<float> at, juce::ModifierKeys button, int times) {
        for (int i = 0; i < times; ++i)
        {
            view->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPoint (at), button, 1.0f, 0.0f, juce::Time::currentTimeMillis());
            view->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPoint (at), {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        }
        pumpPostedMessages();
    };
    const auto tempoMarks = [&] {
        std::vector<int> ticks;
        for (const auto& mark : ruler.marks())
            if (mark.tempo)
                ticks.push_back (mark.tick);
        return ticks;
    };

    region.setPlayPosition (3840); // bar 3
    enter (*view->trackMonitor->tempoController, "84");
    EXPECT_EQ (view->metadata.tempoChanges, listOf<tempoChange> ({ { 0, 120.0 }, { 3840, 84.0 } }));
    ASSERT_EQ (tempoMarks(), (std::vector<int> { 0, 3840 }));

    // Drawn on the ruler in the tempo colour, where bar 3 begins.
    const auto mark = ruler.marks()[2];
    ASSERT_TRUE (mark.tempo);
    EXPECT_NEAR (mark.area.getX(), ruler.xAtTick (3840), 16.0);
    const auto image = ruler.createComponentSnapshot (ruler.getLocalBounds());
    EXPECT_EQ (image.getPixelAt ((int) mark.area.getX() + 1, (int) mark.area.getCentreY()), juce::Colour (TimeLinePanel::tempoMarkColour));

    // Out of range: refused, nothing changes.
    region.setPlayPosition (4000);
    enter (*view->trackMonitor->tempoController, "5000");
    EXPECT_TRUE (view->trackMonitor->tempoController->refusal.isNotEmpty());
    EXPECT_EQ (view->metadata.tempoChanges, listOf<tempoChange> ({ { 0, 120.0 }, { 3840, 84.0 } }));
    view->trackMonitor->tempoController->editor->onEscapeKey();

    // A meter typed inside bar 1 changes the first mark; the tempo marks stay.
    region.setPlayPosition (480);
    enter (*view->trackMonitor->timeSignatureController, "3/4");
    EXPECT_EQ (view->metadata.timeSignatureChanges, listOf<timeSignatureChange> ({ { 0, 3, 4 } }));
    EXPECT_EQ (view->metadata.tempoChanges.size(), 2);
    focusOnTheRoll();
    press (K ('z', ctrl, 0));
    EXPECT_EQ (view->metadata.timeSignatureChanges, listOf<timeSignatureChange> ({ { 0, 4, 4 } }));

    // A double-click on the mark opens the tempo field on its value, at its tick.
    clickRuler (ruler.marks()[2].area.getCentre(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2);
    EXPECT_EQ (view->rollView.playheadTick, 3840);
    EXPECT_TRUE (view->trackMonitor->tempoController->editor->isVisible());
    EXPECT_EQ (view->trackMonitor->tempoController->editor->getText(), "84");
    view->trackMonitor->tempoController->editor->onEscapeKey();

    // A right-click takes it out; the first never goes; undo brings it back.
    clickRuler (ruler.marks()[2].area.getCentre(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1);
    EXPECT_EQ (view->metadata.tempoChanges, listOf<tempoChange> ({ { 0, 120.0 } }));
    clickRuler (ruler.marks()[0].area.getCentre(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1);
    EXPECT_EQ (view->metadata.tempoChanges, listOf<tempoChange> ({ { 0, 120.0 } }));
    focusOnTheRoll();
    press (K ('z', ctrl, 0));
    EXPECT_EQ (view->metadata.tempoChanges, listOf<tempoChange> ({ { 0, 120.0 }, { 3840, 84.0 } }));
}

// Drawing through the window: a drag gives the note its length, a press on a note's place
// picks it, and a note drawn into another trims it, in one step each.
TEST_F (EditingTest, DrawingInTheWindowSetsLengthsPicksNotesAndTrimsOverlaps)
{
    view->modeController.choose (ModeController::drawMode);
    pumpPostedMessages();
    auto& notes = panel();
    const auto at = [&] (int tick, int pitch) {
        const auto row = rowOfPitch (view->keyboard, pitch);
        return notes.localPointToGlobal (juce::Point<float> ((float) notes.xAtTick (tick) + 2.0f, row.getStart() + row.getLength() / 2)) - view->getScreenPosition().toFloat();
    };
    const auto gesture = [&] (juce::Point<float> from, juce::Point<float> to) {
        auto* peer = view->getPeer();
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, from, left, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, (from + to) / 2.0f, left, 1.0f, 0.0f, juce::Time::currentTimeMillis() + 50);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, to, left, 1.0f, 0.0f, juce::Time::currentTimeMillis() + 100);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, to, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis() + 150);
        pumpPostedMessages();
    };

    // From beat 5 to inside beat 7: three grid steps.
    gesture (at (1920, 67), at (2900, 67));
    ASSERT_EQ (placed().size(), 4u);
    EXPECT_EQ (placed()[3], (Placed { 1920, 3360, 67 }));

    // On the new note's place, a press picks it.
    gesture (at (2400, 67), at (2400, 67));
    EXPECT_EQ (placed().size(), 4u);
    EXPECT_EQ (notes.noteBox.notes[3]->state, MidiNote::selected);

    // Drawn on an eighth-note grid over the end of the second note (480..960): that note
    // now ends where the new one starts.
    view->rollView.setDivision (8);
    gesture (at (720, 66), at (720, 66));
    EXPECT_EQ (placed()[1], (Placed { 480, 720, 62 }));
    EXPECT_EQ (placed()[2], (Placed { 720, 960, 66 }));
    EXPECT_EQ (notes.noteBox.overlaps, 0);

    focusOnTheRoll();
    press (K ('z', ctrl, 0));
    EXPECT_EQ (placed()[1], (Placed { 480, 960, 62 }));
    EXPECT_EQ (placed().size(), 4u);
}

// Each lane under the roll, drawn with the mouse in the window: a stroke is one undo step,
// the song file keeps it and generate sends it.
TEST_F (EditingTest, EachLaneIsDrawnUndoneSavedAndSent)
{
    auto& area = *view->midiRegion->expressionArea;
    auto& curves = view->document.curves;
    const auto inWindow = [&] (juce::Point<float> local) { return area.localPointToGlobal (local) - view->getScreenPosition().toFloat(); };
    const auto at = [&] (int tick, double value) { return juce::Point<float> ((float) area.xAtTick (tick) + 0.5f, (float) area.yOfValue (value)); };
    const auto stroke = [&] (std::vector<juce::Point<float>> path, juce::ModifierKeys held) {
        auto* peer = view->getPeer();
        const auto down = held.withFlags (held.isPopupMenu() ? 0 : juce::ModifierKeys::leftButtonModifier);
        auto time = juce::Time::currentTimeMillis();

        // The keyboard's modifiers are the window system's to say, as a held key would.
        juce::ModifierKeys::currentModifiers = held.withoutMouseButtons();

        for (const auto& point : path)
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow (point), down, 1.0f, 0.0f, time += 20);

        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow (path.back()), held.withoutMouseButtons(), 1.0f, 0.0f, time += 20);
        juce::ModifierKeys::currentModifiers = {};
        pumpPostedMessages();
    };
    const auto choose = [&] (ExpressionArea::Tab tab) {
        auto* button = area.getChildComponent ((int) tab);
        stroke ({ button->getBounds().getCentre().toFloat() }, {});
        ASSERT_EQ (area.tab(), tab);
    };
    const auto pencil = [&] (int from, int to, double value) {
        std::vector<juce::Point<float>> path;
        for (auto tick = from; tick <= to; tick += 120)
            path.push_back (at (tick, value));
        stroke (path, {});
    };

    const struct
    {
        ExpressionArea::Tab tab;
        juce::Array<curvePoint> expressionCurves::*lane;
        double value;
    } lanes[] = {
        { ExpressionArea::pitchTab, &expressionCurves::pitch, 300.0 },
        { ExpressionArea::loudnessTab, &expressionCurves::loudness, 6.0 },
        { ExpressionArea::breathinessTab, &expressionCurves::breathiness, 0.8 },
        { ExpressionArea::tensionTab, &expressionCurves::tension, 0.2 },
        { ExpressionArea::genderTab, &expressionCurves::gender, 0.7 },
    };

    // Within two pixels of the lane's height.
    const auto near = [&] (double value, double expected) { return std::abs (value - expected) <= 2.0 * std::abs (area.valueAtY (area.laneBounds().getCentreY()) - area.valueAtY (area.laneBounds().getCentreY() + 1.0)) + 1.0e-9; };

    for (const auto& lane : lanes)
    {
        choose (lane.tab);
        pencil (0, 960, lane.value);
        EXPECT_TRUE (near (CurveEdit::valueAt (curves.*lane.lane, 480, 0.0), lane.value)) << CurveEdit::valueAt (curves.*lane.lane, 480, 0.0);
        // The voice as it is after the stroke.
        EXPECT_TRUE (near (CurveEdit::valueAt (curves.*lane.lane, 1440, 0.0), expressionCurves::lanes()[(size_t) (&lane - lanes)].flat));
    }

    // Shift draws a straight line; Alt, or the right button, puts the voice's own back.
    choose (ExpressionArea::loudnessTab);
    stroke ({ at (1440, -12.0), at (1900, 3.0), at (2400, 6.0) }, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (near (CurveEdit::valueAt (curves.loudness, 1920, 0.0), -3.0)) << CurveEdit::valueAt (curves.loudness, 1920, 0.0);
    stroke ({ at (0, 0.0), at (600, 0.0) }, juce::ModifierKeys::altModifier);
    EXPECT_DOUBLE_EQ (CurveEdit::valueAt (curves.loudness, 240, 0.0), 0.0);
    EXPECT_TRUE (near (CurveEdit::valueAt (curves.loudness, 900, 0.0), 6.0));
    choose (ExpressionArea::tensionTab);
    stroke ({ at (0, 0.9), at (2000, 0.9) }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (curves.tension.isEmpty()) << "back to the voice's own everywhere";

    // The vibrato lane sets the depth of the notes under the stroke.
    choose (ExpressionArea::vibratoTab);
    pencil (0, 840, 80.0);
    const auto depths = [&] {
        std::vector<double> found;
        for (const auto& note : view->document.notesInOrder())
            found.push_back (note.vibrato ? note.vibrato->depth : -1.0);
        return found;
    };
    ASSERT_EQ (depths().size(), 3u);
    EXPECT_TRUE (near (depths()[0], 80.0) && near (depths()[1], 80.0)) << depths()[0];
    EXPECT_EQ (depths()[2], -1.0);

    // Each stroke is one step.
    const auto drawn = curves;
    focusOnTheRoll();
    press (K ('z', ctrl, 0));
    EXPECT_EQ (depths()[0], -1.0);
    press (K ('z', ctrl, 0));
    EXPECT_FALSE (curves.tension.isEmpty());
    press (K ('z', ctrl, 0));
    EXPECT_TRUE (near (CurveEdit::valueAt (curves.loudness, 240, 0.0), 6.0));
    press ({ K ('z', ctrl | shift, 0), K ('z', ctrl | shift, 0), K ('z', ctrl | shift, 0) });
    EXPECT_TRUE (near (depths()[0], 80.0));
    EXPECT_EQ (vocalRequestToJsonText ([&] { createVocalRequest r; r.curves = curves; return r; }()),
               vocalRequestToJsonText ([&] { createVocalRequest r; r.curves = drawn; return r; }()));

    // Saved and opened again, the lanes and the notes' vibrato are as drawn.
    const auto file = home.file ("lanes.voxlet");
    fileToChoose = file;
    view->songCommands->saveAs();
    pumpPostedMessages();
    ASSERT_TRUE (file.existsAsFile());
    view->songCommands->newSong();
    pumpPostedMessages();
    EXPECT_TRUE (curves.isEmpty());
    view->songCommands->openFile (file);
    pumpMessagesFor (50);
    const auto asText = [] (const expressionCurves& c) {
        createVocalRequest r;
        r.curves = c;
        return vocalRequestToJsonText (r);
    };
    EXPECT_EQ (asText (curves), asText (drawn));
    EXPECT_TRUE (near (depths()[1], 80.0));

    // Generate sends them.
    answerGenerations();
    generate (*view);
    const auto sent = service.requestsTo ("/music/api/plugin/v1/vocal");
    ASSERT_FALSE (sent.empty());
    midiConverterResult score;
    ASSERT_TRUE (jsonToMidiConverterResult (juce::String::fromUTF8 (sent.back().body.data(), (int) sent.back().body.size()), score));
    EXPECT_EQ (asText (score.curves), asText (drawn));
    ASSERT_EQ (score.instruments[0].notes.size(), 3);
    EXPECT_TRUE (score.instruments[0].notes[0].vibrato.has_value());

    // Exported as MIDI, the bend of 300 cents is beyond the file's 2 semitones and 6 dB
    // above full expression: both are said beside the file's name under the roll.
    createVocalRequest drawnScore;
    drawnScore.curves = drawn;
    const auto clipped = MidiExporter::clippedIn (drawnScore);
    ASSERT_GT (clipped.bends, 0);
    ASSERT_GT (clipped.loudness, 0);
    view->songCommands->exportMidiToResultFolder();
    EXPECT_TRUE (view->exportedFile.endsWith (".mid (clipped: " + juce::String (clipped.bends) + utf8 (" pitch points beyond ±2 semitones, ") + juce::String (clipped.loudness)
                                              + " loudness points above 0 dB)"))
        << view->exportedFile;
}
