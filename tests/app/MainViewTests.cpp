/*
 * Drives the whole main window through its test fixture. Each test opens a view and feeds it typed
 * lyrics, notes, dropped files, key presses and clicks. It then pumps the message loop until an
 * asynchronous step has landed, and checks layout, pixels, the files written under home, and the
 * requests the fake service recorded. The fake service is told before open() what to answer, or to
 * stall, for each method and path, and the test reads back what was sent. Boxes the view would
 * show are collected in shown, and a test closes one by calling its onClosed.
 */
#include "app/MainView.h"
#include "app/UserMessages.h"
#include "document/SongFile.h"
#include "score/LyricRules.h"
#include "score/ScoreJson.h"
#include "service/ServiceUrl.h"
#include "support/Capture.h"
#include "support/FakeService.h"
#include "support/MainViewFixture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ScopedHome.h"
#include "support/ScoreComparisons.h"
#include "support/TestWav.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace
{
// Adds nothing to the fixture; it only names the suite, and SongTest derives from it to add its
// own helpers.
struct MainViewTest : public MainViewFixture
{
};
} // namespace

// Checks every main component's bounds at 1000 by 800, so a layout change shows here as a list of
// names with their actual rectangles.
TEST_F (MainViewTest, LayoutAtTheMinimumWindow)
{
    // open() returns an owning pointer to a fresh view; resetting it destroys the window, which
    // later tests use to simulate closing the program.
    auto view = open();
    view->setSize (1000, 800);

    // The device list comes once the message loop has run, laid out where it belongs.
    ASSERT_NE (view->deviceSelector, nullptr);
    // The selector must be a direct child of the view, because its bounds below are given in the
    // view's coordinates.
    EXPECT_EQ (view->deviceSelector->getParentComponent(), view.get());

    // Worked example: the roll region is 450 high, and the expression area at its default 120 ends
    // 14 pixels above the region's bottom (316 + 120 = 436), so the keys get 450 - 120 = 330. The
    // progress bar and the WAV handler share one rectangle on purpose.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &view->lyricsEditor, { 20, 30, 250, 210 } },
        { &view->voiceBox, { 300, 30, 220, 30 } },
        { &view->openFolderButton, { 880, 130, 100, 40 } },
        { &view->zoomSlider, { 250, 270, 450, 30 } },
        // The keys end where the rows do, above the lanes.
        { &view->keyboard, { 20, 320, 50, 330 } },
        { view->midiRegion.get(), { 70, 320, 910, 450 } },
        { view->midiRegion->expressionArea.get(), { 0, 316, 910, 120 } },
        { &view->wavPlayer, { 40, 292, 105, 15 } },
        { view->volumeEditor.get(), { 160, 272, 180, 40 } },
        { view->progressBar.get(), { 860, 288, 120, 25 } },
        { view->wavHandler.get(), { 860, 288, 120, 25 } },
        { view->deviceSelector.get(), { 700, 248, 280, 30 } },
        { view->generateButton.get(), { 767, 288, 80, 30 } },
        { &view->modeController, { 667, 288, 80, 30 } },
        { &view->gridController, { 567, 288, 80, 30 } },
        { view->trackMonitor.get(), { 377, 288, 160, 30 } },
    };

    // The failure message names the component and prints its actual bounds, so one run shows every
    // wrong rectangle at once.
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();
}

// The strip over the lanes moves the border between them and the roll, within limits; the
// keys end where the rows do.
TEST_F (MainViewTest, TheLanesSplitterMovesTheBorderWithTheRoll)
{
    // Uses the same 1000 by 800 window as the layout test, which gives a roll region 450 high.
    auto view = open();
    view->setSize (1000, 800);
    // The expression area is the strip that is dragged, and its own height is what the loop reads
    // back.
    auto& area = *view->midiRegion->expressionArea;
    // Presses two pixels below the area's top edge, which is the splitter strip, and drags
    // vertically by the given amount. A negative value moves the border up, so the lanes grow.
    const auto drag = [&] (float by) {
        const juce::Point<float> from (100.0f, 2.0f);
        area.mouseDown (mouseEventOn (area, from, from));
        area.mouseDrag (mouseEventOn (area, from.translated (0.0f, by), from, {}, true));
        area.mouseUp (mouseEventOn (area, from.translated (0.0f, by), from, {}, true));
    };

    // The drags add up: from the default 120, -40 gives 160 and +30 gives 130. Then -1000 and
    // +1000 push past both ends and must clamp to the declared maximum and minimum rather than
    // overshoot.
    for (const auto& [by, height] : { std::pair { -40.0f, 160 }, { 30.0f, 130 }, { -1000.0f, ExpressionArea::maximumHeight }, { 1000.0f, ExpressionArea::minimumHeight } })
    {
        drag (by);
        // Each height in the table is the result of all the drags so far, not of this drag alone.
        EXPECT_EQ (area.getHeight(), height) << by;
        // The area's bottom stays fixed 14 pixels above the region's bottom (450 - 14 = 436)
        // whatever its height, so only the border with the roll moves.
        EXPECT_EQ (area.getBottom(), 450 - 14) << by;
        // Keys end where the note rows do: at a lane height of 160 the keyboard is 450 - 160 = 290
        // high.
        EXPECT_EQ (view->keyboard.getHeight(), 450 - height) << by;
        // The note panel takes what is left above the lanes and the 14-pixel band: 450 - 14 - 160
        // = 276 at a lane height of 160.
        EXPECT_EQ (view->midiRegion->notePanel->getHeight(), 450 - 14 - height) << by;
    }
}

// With the fake service answering the version check, the overlay closes and the defaults show:
// male voice, and generate disabled while there are no notes or lyrics.
TEST_F (MainViewTest, TheVersionCheckPassesAndTheVoiceIsTheMaleOne)
{
    auto view = open();
    // Waits up to ten seconds for the overlay to hide; the result is not asserted here because the
    // EXPECT just below reports the same condition.
    pumpMessagesUntil ([&] { return ! view->versionDialog->isVisible(); }, 10000);

    EXPECT_FALSE (view->versionDialog->isVisible());
    EXPECT_EQ (view->voice, "zh_tw_male_2");
    EXPECT_EQ (view->versionString, "0.11.2");
    // Generate starts disabled, since nothing has been typed or drawn yet.
    EXPECT_FALSE (view->generateButton->generateButton->isEnabled());
}

// When the program's own service could not start, nothing listens where the version would
// be asked: the overlay says the service could not start, and why, instead of waiting.
TEST_F (MainViewTest, AServiceThatCouldNotStartIsSaidSoOnTheOverlay)
{
    // Unsetting the override variable keeps the URL from pointing anywhere else, so the
    // local-service path is the one tried.
    unsetenv (ServiceUrl::overrideVariable);
    // Points the program at the fake's base URL first, so that any request that slipped through
    // would show up in service.requests().
    ServiceUrl::useLocalService (service.baseUrl());
    // Records the reason the local service failed; the overlay is expected to show this text
    // verbatim as its detail.
    ServiceUrl::localServiceFailed ("cannot create /home/someone/.local/share/voxlet-server");

    // Opens the view only after the failure is recorded, so the view sees it from its first check.
    auto view = open();
    // A fixed wait rather than a condition, since the expected outcome is that nothing happens: no
    // request is sent and the overlay stays up.
    pumpMessagesFor (300);

    // The overlay stays visible and says why, instead of waiting for a version answer that can
    // never come.
    EXPECT_TRUE (view->versionDialog->isVisible());
    EXPECT_EQ (view->versionDialog->message, utf8 ("無法啟動本機的歌聲服務"));
    EXPECT_EQ (view->versionDialog->detail, "cannot create /home/someone/.local/share/voxlet-server");
    // Not one request reached the fake, which shows that the version check was never attempted.
    EXPECT_TRUE (service.requests().empty());

    // Started, the service clears the problem.
    ServiceUrl::useLocalService ({});
    // Passing an empty URL to useLocalService, as the line above does, is what clears the recorded
    // problem; this guards the shared state that later tests read.
    EXPECT_TRUE (ServiceUrl::localServiceProblem().isEmpty());
}

// Typed lyrics go onto the notes and into the config, and a character that cannot be sung paints
// red in the field and blocks generation.
TEST_F (MainViewTest, CountsAndHintFollowTheLyrics)
{
    auto view = open();
    // Three notes of one beat each at 480 ticks per beat, with no words yet; typing assigns them.
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));

    // The full-width comma is not sung, so the three sung characters land on the three notes and
    // the second note gets the second character.
    type (*view, utf8 ("天空，好"));
    const auto valid = paintOf (*view);
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[1]->word, utf8 ("空"));
    EXPECT_EQ (view->config.lyrics, utf8 ("天空，好"));

    // Scans the area from x 300 to 599 and y 100 to 159 for strongly red pixels (red above 200,
    // green below 60), which is the colour the hint is painted in.
    const auto redIn = [] (const juce::Image& image) {
        for (int y = 100; y < 160; ++y)
            for (int x = 300; x < 600; ++x)
                if (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 60)
                    return true;
        return false;
    };
    // Valid lyrics paint no red in that area.
    EXPECT_FALSE (redIn (valid));

    // The ASCII question mark is what turns the area red here; the full-width comma above did not.
    type (*view, utf8 ("天空?"));
    EXPECT_TRUE (redIn (paintOf (*view)));
    // The same lyrics also make the region refuse to generate, and not just draw a warning.
    EXPECT_FALSE (view->midiRegion->canGenerate());
}

// What cannot be sung is underlined where it stands, the first one named, and the disabled
// generate button says why.
TEST_F (MainViewTest, CharactersThatCannotBeSungAreMarkedAndNamed)
{
    // Unsingable characters get an underline in the field, and the disabled button's tooltip names
    // the first of them.
    auto view = open();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    // A reference to the field, because its snapshot and its text bounds are both taken in its own
    // coordinates.
    auto& field = view->lyricsEditor;

    // Snapshots the field and looks for the exact invalid colour in the bottom three pixel rows of
    // one character's box, kept two pixels in from each side so that a neighbour's underline
    // cannot count.
    const auto underlined = [&] (int position) {
        const auto image = field.createComponentSnapshot (field.getLocalBounds());
        const auto box = field.getTextBounds ({ position, position + 1 }).getBounds();
        // Inside the character's own box: neighbours' boxes may share its edge pixels.
        for (int x = box.getX() + 2; x < box.getRight() - 2; ++x)
            for (int y = box.getBottom() - 2; y <= box.getBottom(); ++y)
                if (image.getPixelAt (x, y) == juce::Colour (LyricsField::invalidColour))
                    return true;
        return false;
    };

    // Two sung characters on two notes: nothing is underlined and generate is enabled.
    type (*view, utf8 ("天空"));
    EXPECT_FALSE (underlined (0));
    // With a valid word on each note the button is enabled, which the second case below turns off.
    EXPECT_TRUE (view->generateButton->generateButton->isEnabled());

    // Builds four characters: a Chinese character, the emoji U+1F600 as one code point, another
    // Chinese character, and the letter a. Positions count characters, so the emoji is position 1
    // and the letter is position 3.
    type (*view, juce::String (utf8 ("天")) + juce::String::charToString (0x1F600) + utf8 ("空a"));
    EXPECT_FALSE (underlined (0));
    // Both the emoji and the Latin letter are marked, and the valid characters on either side of
    // them are not.
    EXPECT_TRUE (underlined (1));
    EXPECT_FALSE (underlined (2));
    EXPECT_TRUE (underlined (3));

    // Any unsingable character disables the button, not just the first.
    EXPECT_FALSE (view->generateButton->generateButton->isEnabled());
    // The tooltip names the first offending character by kind and code point; the letter at
    // position 3 does not need to be named.
    EXPECT_TRUE (view->generateButton->generateButton->getTooltip().contains (utf8 ("表情符號 U+1F600"))) << view->generateButton->generateButton->getTooltip();

    // Without notes the button asks for them first.
    view->newSong();
    // After newSong() there are no notes, and the tooltip asks for notes before it complains about
    // the lyrics.
    EXPECT_TRUE (view->generateButton->generateButton->getTooltip().contains (utf8 ("還沒有音符")));
}

// A dropped MIDI file is sent to the convert endpoint, and the answer becomes the shown and saved
// score.
TEST_F (MainViewTest, AConvertedScoreIsShownAndSaved)
{
    // convertedScore comes from the fixture; the tests below rely on it holding three notes at 480
    // ticks per beat.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, convertedScore });
    auto view = open();
    const auto midi = home.file ("song.mid");
    // The file holds only the four-byte MIDI header tag; its content does not matter, since the
    // fake answers the convert request with a fixed reply.
    midi.replaceWithText ("MThd");
    type (*view, utf8 ("一二三"));

    // The drop position is an arbitrary point inside the roll.
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    // The state becomes converting at once, during the drop call itself, before any message has
    // been pumped.
    EXPECT_EQ (view->state.get(), StateController::converting);
    // Conversion finishes asynchronously, so the test pumps until the state reaches loaded.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded; }));

    ASSERT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 3u);
    // Words typed before the drop are put on the converted notes in order.
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[2]->word, utf8 ("三"));
    EXPECT_EQ (view->metadata.ticksPerBeat, 480);
    EXPECT_EQ (view->config.midiFile, midi.getFullPathName());
    EXPECT_TRUE (view->generateButton->generateButton->isEnabled());
    // The converted score is written to the score file in the settings folder, which the key
    // numberOfBars identifies.
    EXPECT_TRUE (home.file (".quillo/midi.json").loadFileAsString().contains ("\"numberOfBars\""));
}

// Notes that arrive without a word keep their empty word, so every later word stays on its own
// note.
TEST_F (MainViewTest, ADroppedFilesWordsStayOnTheirNotes)
{
    // The file's second and last notes have no word.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, utf8 (R"({"metadata": {"ticksPerBeat": 480, "numberOfBars": 4,
        "tempoChanges": [{"time": 0, "tempo": 120.0}], "timeSignatureChanges": [{"time": 0, "numerator": 4, "denominator": 4}]},
        "instruments": [{"program": "vocal_leadsheet", "notes": [{"start": 0, "end": 480, "word": "一", "pitch": 60},
        {"start": 480, "end": 960, "word": "", "pitch": 62}, {"start": 960, "end": 1440, "word": "二", "pitch": 64},
        {"start": 1440, "end": 1920, "word": "", "pitch": 65}], "controlChanges": []}]})")
                                                                            .toStdString() });
    // Opened after the answer is set, so the drop below gets the four-note reply.
    auto view = open();
    const auto midi = home.file ("words.mid");
    midi.replaceWithText ("MThd");

    // The drop position is arbitrary; only the answer decides what loads.
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded; }));

    const auto& notes = view->midiRegion->notePanel->noteBox.notes;
    // All four notes load, including the two that have no word.
    ASSERT_EQ (notes.size(), 4u);
    // The expected words by index: an empty juce::String stands where the file's note has no word.
    const juce::String expected[] = { utf8 ("一"), {}, utf8 ("二"), {} };

    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ (notes[i]->word, expected[i]) << i;

    // The wordless middle note shows as a full-width underscore between the words, and the
    // wordless trailing note adds nothing to the text.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("一＿二"));
    // The gap mark must itself count as valid, or every file with wordless notes would block
    // generation.
    EXPECT_FALSE (containsInvalidLyricsChar (view->lyricsEditor.getText()));
}

// A convert request the service refuses shows the service's reason and, once the box is closed,
// leaves an empty roll.
TEST_F (MainViewTest, AFailedConversionShowsTheErrorAndReturnsToTheEmptyRoll)
{
    // HTTP 413 with an externalMessage field, which is the text expected in the box.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 413, R"({"externalMessage": "too big"})" });
    auto view = open();
    const auto midi = home.file ("song.mid");
    midi.replaceWithText ("MThd");

    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    // Waits for the box rather than for a state, since the box is what the user sees first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }));

    // The service's reason, with the file it is about and what the program takes.
    EXPECT_EQ (shown[0].title, "Error");
    // The file name in corner brackets, followed by the service's externalMessage unchanged.
    EXPECT_EQ (shown[0].message, utf8 ("「song.mid」：too big"));
    // Closing the box runs the callback that puts the state back to empty, since no score was
    // loaded before the drop.
    shown[0].onClosed();
    EXPECT_EQ (view->state.get(), StateController::empty);
}

// The program's own reasons are told in Chinese with what to do: a file that is no MIDI
// file is named, and a service that cannot be reached is said to be so.
TEST_F (MainViewTest, ErrorBoxesSayWhatHappenedAndWhatToDo)
{
    // HTTP 422 with externalCode 42202; the box must add the program's own advice to the service's
    // message.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 422, R"({"externalCode": 42202, "externalMessage": "無法讀取這個 MIDI 檔案"})" });
    auto view = open();
    const auto notes = home.file ("notes.txt");
    // A text file, so that the message names a file that is not MIDI.
    notes.replaceWithText ("not a melody");

    view->midiRegion->filesDropped ({ notes.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }));
    // The message is the file name, then the service's message, then the program's advice, all in
    // one string.
    EXPECT_EQ (shown[0].message, utf8 ("「notes.txt」：無法讀取這個 MIDI 檔案。這不是 MIDI 檔案：請拖入 .mid 或 .midi 檔案（標準 MIDI 檔）。"));
    // Closing the box first lets the later generation failure become the second entry in shown.
    shown[0].onClosed();

    // A raw transport error from a conversion is replaced by a Chinese message that names the file
    // and says what to do.
    EXPECT_EQ (UserMessages::forConversion ("fire request failed", "a.mid"), utf8 ("「a.mid」：無法連線到歌聲服務，檔案沒有轉換。請確認服務正在執行，再拖入一次。"));
    // Download failures in generation are mapped to their own Chinese message.
    EXPECT_TRUE (UserMessages::forGeneration ("download failed").contains (utf8 ("無法從歌聲服務下載")));
    // A message that is already in Chinese passes through unchanged rather than being wrapped
    // again.
    EXPECT_EQ (UserMessages::forGeneration (utf8 ("第 2 個音符的讀音…")), utf8 ("第 2 個音符的讀音…"));

    // Generating with the service gone.
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    type (*view, utf8 ("你"));
    // Port 1 on the loopback address, where nothing listens, so the create request fails at once
    // instead of timing out.
    view->config.baseUrl = "http://127.0.0.1:1/music/api/plugin"; // nothing listens there
    view->generateButton->generateButton->triggerClick();
    // Allows up to fifteen seconds for the connection failure to come back as the second box.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown.size() > 1; }, 15000));
    EXPECT_EQ (shown[1].title, "Failed to create vocal");
    // The failed connection is reported with the Chinese connection message, not the raw transport
    // text.
    EXPECT_TRUE (shown[1].message.contains (utf8 ("無法連線到歌聲服務"))) << shown[1].message;
}

// Traces a whole generation: the create request, polling until completed, the WAV download, and
// the player receiving the file.
TEST_F (MainViewTest, GenerationRunsFromTheButtonToTheLoadedWav)
{
    // A one-second sine WAV in memory, which the fake serves as the finished render.
    const auto wav = TestWav::sine (1.0);
    // The create request answers 201 with job uid j1 in the pending state.
    service.answer ("POST", "/music/api/plugin/v1/vocal", { 201, R"({"uid": "j1", "status": "pending"})" });
    // The bytes are served with an audio/wav type at the path the completed status will point to.
    service.answer ("GET", "/files/j1.wav", { 200, std::string ((const char*) wav.getData(), wav.getSize()), "audio/wav" });
    // Two answers for the status path, served in turn: the first poll sees ongoing, the next sees
    // completed with a download path on the fake itself.
    service.answer ("GET", "/music/api/plugin/v1/vocal/j1", { { 200, R"({"uid": "j1", "status": "ongoing"})" }, { 200, R"({"uid": "j1", "status": "completed", "path": ")" + service.url().toStdString() + "/files/j1.wav\"}" } });
    auto view = open();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    // The score header is set directly to 480 ticks per beat and 4 bars, the values the request is
    // expected to carry.
    view->metadata.ticksPerBeat = 480;
    view->metadata.numberOfBars = 4;
    type (*view, utf8 ("你好"));
    ASSERT_TRUE (view->generateButton->generateButton->isEnabled());

    view->generateButton->generateButton->triggerClick();
    // Once generating, the panel is busy, the blocker covers it, every note is locked, and cancel
    // replaces generate.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->midiRegion->notePanel->noteBox.busy; }, 3000));
    EXPECT_TRUE (view->midiRegion->notePanel->blocker.isVisible());
    // The first note's locked state shows the lock applies to notes, not just to the panel's
    // input.
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[0]->state, MidiNote::locked);
    EXPECT_TRUE (view->generateButton->cancelButton->isVisible());

    // Waits for either outcome, so that a failure box ends the wait early and is then printed by
    // the next line.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->wavHandler->wavReady || ! shown.empty(); }, 20000));
    ASSERT_TRUE (shown.empty()) << shown[0].message;
    // A further 100 ms lets the updates that follow wavReady land before their state is checked.
    pumpMessagesFor (100);

    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);
    // Notes go back to normal once the generation is over.
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[0]->state, MidiNote::normal);
    EXPECT_TRUE (view->generateButton->generateButton->isVisible());
    // Progress ends at exactly 1.0, the end of the range.
    EXPECT_DOUBLE_EQ (view->progress.value.load(), 1.0);
    EXPECT_TRUE (juce::File (view->config.wavFile).existsAsFile());
    // Worked example: one second at 120 beats per minute is 2 beats, and 2 times 480 ticks per
    // beat is 960.
    EXPECT_EQ (view->midiRegion->timeLine->audioEndTick, 960); // one second at 120 bpm
    EXPECT_TRUE (view->wavPlayer.playOrPause.isEnabled());

    // Exactly one create request was sent; the polling went to the status path.
    ASSERT_EQ (service.requestsTo ("/music/api/plugin/v1/vocal").size(), 1u);
    const auto sent = service.requestsTo ("/music/api/plugin/v1/vocal")[0].body;
    // The request carries the default male voice model, found as a substring of the body.
    EXPECT_NE (sent.find ("zh_tw_male_2"), std::string::npos);
}

// A refused create request opens a box that keeps the view busy until it is closed.
TEST_F (MainViewTest, AFailedGenerationShowsItsBoxAndReturnsToIdleWhenClosed)
{
    // HTTP 500 carrying both message and externalMessage; the box must show externalMessage.
    service.answer ("POST", "/music/api/plugin/v1/vocal", { 500, R"({"message": "m", "externalMessage": "render failed"})" });
    auto view = open();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    type (*view, utf8 ("你"));

    view->generateButton->generateButton->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }, 10000));

    EXPECT_EQ (shown[0].title, "Failed to create vocal");
    // The externalMessage field is shown, and the plain message field is ignored.
    EXPECT_EQ (shown[0].message, "render failed");
    // The view stays busy while the box is open, so the notes remain locked behind it.
    EXPECT_TRUE (view->midiRegion->notePanel->noteBox.busy);

    // Closing the box is what returns the view to idle with generate available again.
    shown[0].onClosed();
    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);
    EXPECT_TRUE (view->generateButton->generateButton->isVisible());
    EXPECT_TRUE (view->generateButton->generateButton->isEnabled());
}

// Settings are written by the timer; the callback is called directly rather than waiting a real
// second.
TEST_F (MainViewTest, SettingsAreWrittenEverySecond)
{
    auto view = open();
    type (*view, utf8 ("歌"));

    view->timerCallback();

    // The written JSON holds the typed lyrics under the key lyrics.
    EXPECT_EQ (juce::JSON::parse (home.file (".quillo/config.json").loadFileAsString())["lyrics"].toString(), utf8 ("歌"));
}

// When the settings folder takes nothing (here a folder stands where the working copy goes,
// which even the superuser cannot write over), the window says the song will not be kept,
// and says no more once it is.
TEST_F (MainViewTest, ASongThatCannotBeKeptIsSaidSoUntilItCanBe)
{
    // A red line in the window tells the user the song is not being kept, and it goes once the
    // file can be written again.
    auto view = open();
    // Scans x 300 to 699 and y 160 to 199 for strongly red pixels.
    const auto redLine = [&] {
        const auto image = paintOf (*view);
        for (int y = 160; y < 200; ++y)
            for (int x = 300; x < 700; ++x)
                if (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 60)
                    return true;
        return false;
    };
    EXPECT_FALSE (redLine());

    // A directory is made at the working copy's path, so writing the file there must fail.
    const auto blocked = home.file (".quillo/song.voxlet");
    blocked.deleteFile();
    ASSERT_TRUE (blocked.createDirectory());
    // Typing gives the timer something new to write.
    type (*view, utf8 ("歌"));
    view->timerCallback();
    // The failed write sets cannotKeep, which the painted line follows.
    EXPECT_TRUE (view->config.cannotKeep());
    EXPECT_TRUE (redLine());

    // The song file is the way out: Save As still writes it.
    view->config.songFile = {};
    // With songFile cleared, saveAs goes through the file chooser, and the fixture's fileToChoose
    // is the path it receives.
    fileToChoose = home.file ("kept.voxlet");
    view->songCommands->saveAs();
    // A short pump lets saveAs finish writing the file.
    pumpMessagesFor (50);
    // Saving to another folder still works while the working copy is blocked.
    EXPECT_TRUE (home.file ("kept.voxlet").existsAsFile());

    // Removing the directory unblocks the path, and the next write goes through.
    ASSERT_TRUE (blocked.deleteRecursively());
    // New text, so the timer has a change to write and can clear the flag.
    type (*view, utf8 ("歌聲"));
    view->timerCallback();
    EXPECT_FALSE (view->config.cannotKeep());
    // The line goes as soon as a write succeeds.
    EXPECT_FALSE (redLine());
}

// Cancel ends a running generation at once, and the stalled request's later answer changes
// nothing.
TEST_F (MainViewTest, CancelReturnsToIdleAndIgnoresTheLateAnswer)
{
    // The create request hangs until releaseStalls(), so the generation can be caught while it
    // runs.
    service.stall ("POST", "/music/api/plugin/v1/vocal");
    auto view = open();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    type (*view, utf8 ("你"));

    view->generateButton->generateButton->triggerClick();
    // Waits for the cancel button, the sign that the generation has begun.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->generateButton->cancelButton->isVisible(); }, 3000));
    view->generateButton->cancelButton->triggerClick();
    // The generate button returns once the cancel has taken effect.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->generateButton->generateButton->isVisible(); }, 3000));

    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[0]->state, MidiNote::normal);
    // Progress is reset to zero, not left at some part of the way.
    EXPECT_EQ (view->progress.value.load(), 0.0);

    // The stalled request's eventual failure is not shown.
    service.releaseStalls();
    // After the stalls are released, waits for the worker thread to end, so any late answer has
    // had its chance to arrive.
    pumpMessagesUntil ([&] { return ! view->wavHandler->isThreadRunning(); }, 15000);
    // A further pump lets anything the ending thread posted run before the check.
    pumpMessagesFor (100);
    // A cancelled generation's late failure must never open a box.
    EXPECT_TRUE (shown.empty());
}

// A conversion that fails restores the score as it stood just before the drop, including edits
// made since the program started.
TEST_F (MainViewTest, AFailedConversionKeepsTheScoreAsItWasJustBeforeTheDrop)
{
    home.file (".quillo").createDirectory();
    // A saved score in the settings folder, so open() starts in the loaded state with its three
    // notes.
    home.file (".quillo/midi.json").replaceWithText (convertedScore);
    // HTTP 500 with a plain-text body of boom, which becomes the reason in the box.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 500, "boom", "text/plain" });
    auto view = open();
    ASSERT_EQ (view->state.get(), StateController::loaded);
    ASSERT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 3u);

    // An edit since the start: a fourth note.
    auto& panel = *view->midiRegion->notePanel;
    // Adds a fourth note at 1440 to 1920 with pitch 65, and update() puts it on screen.
    panel.createNote (1440, 1920, 65, {});
    panel.noteBox.update();
    // A pump so the edit is saved before the drop, making it part of the state to go back to.
    pumpMessagesFor (50);

    const auto midi = home.file ("other.mid");
    midi.replaceWithText ("MThd");
    // This first drop starts the conversion.
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 10, 10);

    // A second drop while converting is refused.
    const auto lines = loggedBy ([&] { view->midiRegion->filesDropped ({ midi.getFullPathName() }, 10, 10); });
    EXPECT_TRUE (lines.contains ("midi is loading, stop"));

    // Waits for the failure box of the first drop.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }));
    // The plain-text body is shown as the reason, after the file name.
    EXPECT_EQ (shown[0].message, utf8 ("「other.mid」：boom"));
    shown[0].onClosed();

    pumpMessagesFor (50);

    // After the failure the score is the four-note one, not the three-note one from startup.
    EXPECT_EQ (view->state.get(), StateController::loaded);
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 4u);
    // The note panel is visible again once the failure is over.
    EXPECT_TRUE (view->midiRegion->notePanel->isVisible());

    midiConverterResult saved;
    // The score file also holds the four notes, with the added pitch 65 last, not the file from
    // the start.
    ASSERT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
    ASSERT_EQ (saved.instruments[0].notes.size(), 4);
    EXPECT_EQ (saved.instruments[0].notes[3].pitch, 65);
}

// A converted score the program refuses, here with zero ticks per beat and no instruments, must
// not overwrite the saved score.
TEST_F (MainViewTest, AConvertedScoreThatIsRefusedLeavesTheScoreFileAlone)
{
    home.file (".quillo").createDirectory();
    home.file (".quillo/midi.json").replaceWithText (convertedScore);
    // A 200 answer whose content is refused, as opposed to an HTTP error.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, R"({"metadata": {"ticksPerBeat": 0, "numberOfBars": 4}, "instruments": []})" });
    auto view = open();

    const auto midi = home.file ("broken.mid");
    midi.replaceWithText ("MThd");
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 10, 10);
    // A box is still shown for the refused content.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }));
    shown[0].onClosed();

    // The three notes from startup remain in the roll.
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 3u);

    // The next start finds the score as it was.
    midiConverterResult saved;
    // The saved file still holds the original header of 480 ticks per beat and its three notes.
    ASSERT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
    EXPECT_EQ (saved.metadata.ticksPerBeat, 480);
    EXPECT_EQ (saved.instruments[0].notes.size(), 3);
}

// The overlay and the blocker both cover their parents after resizes, and the notes stay locked
// during a generation.
TEST_F (MainViewTest, OverlayAndBlockerCoverTheViewAtAnySizeAndNotesStayLocked)
{
    // Stalling the version check keeps the overlay up, so its bounds can be checked.
    service.stall ("GET", "/music/api/plugin/v1/verification/0.11.2");
    // Stalling the create request keeps the generation running while the window is resized.
    service.stall ("POST", "/music/api/plugin/v1/vocal");
    auto view = open();
    // At 1600 by 1100 the overlay fills the view exactly.
    view->setSize (1600, 1100);
    EXPECT_EQ (view->versionDialog->getBounds(), view->getLocalBounds());

    // The overlay is hidden by hand, since the stalled check never closes it.
    view->versionDialog->setVisible (false);
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    type (*view, utf8 ("你好"));
    view->generateButton->generateButton->triggerClick();
    // Waits up to three seconds for the panel to report busy before resizing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->midiRegion->notePanel->noteBox.busy; }, 3000));

    // Resizing mid-generation must lay the blocker out again.
    view->setSize (1900, 1050);
    const auto& panel = *view->midiRegion->notePanel;
    // The blocker fills the panel's local bounds.
    EXPECT_EQ (panel.blocker.getBounds(), panel.getLocalBounds());
    // The blocker is the last child, so it is drawn over the notes and takes their mouse events.
    EXPECT_EQ (panel.getIndexOfChildComponent (&panel.blocker), panel.getNumChildComponents() - 1);

    // A resize does not unlock any note.
    for (const auto& note : panel.noteBox.notes)
        EXPECT_EQ (note->state, MidiNote::locked);
}

// Checks the order in which members are declared, since a later member is destroyed first and must
// not outlive what it uses.
TEST_F (MainViewTest, PanelsGoBeforeWhatTheyReferTo)
{
    auto view = open();

    // Members are destroyed in reverse order of declaration, which is their order in memory.
    const auto before = [] (const void* a, const void* b) { return std::less<const void*>() (a, b); };
    // std::less gives a total order even for unrelated pointers. Each pair asks that the first
    // member sit earlier, so it is destroyed later and outlives the second, for example the device
    // manager and its selector.
    EXPECT_TRUE (before (&view->deviceManager, &view->deviceSelector));
    EXPECT_TRUE (before (&view->lyricsEditor, &view->midiRegion));
    EXPECT_TRUE (before (&view->zoomSlider, &view->midiRegion));
    EXPECT_TRUE (before (&view->progress, &view->progressBar));
    EXPECT_TRUE (before (&view->config, &view->wavHandler));
}

// Closing with two requests hanging must end quickly and still write the settings.
TEST_F (MainViewTest, ClosingWhileRequestsHangEndsAtOnceAndWritesTheSettings)
{
    // Both the version check and the create request hang until the test ends.
    service.stall ("GET", "/music/api/plugin/v1/verification/0.11.2");
    service.stall ("POST", "/music/api/plugin/v1/vocal");
    auto view = open();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    type (*view, utf8 ("你"));
    view->generateButton->generateButton->triggerClick();
    // Waits until the create request has reached the fake, so both requests are open when the view
    // closes.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return service.requestsTo ("/music/api/plugin/v1/vocal").size() == 1; }, 3000));

    // The time is taken just before the view is destroyed.
    const auto started = juce::Time::getMillisecondCounter();
    // Destroying the view is the close; the check below requires it to cut both requests short.
    view.reset();

    // Far below the request time-out: both requests were ended, not waited for.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    // The settings written on close include the lyrics typed before it.
    EXPECT_EQ (juce::JSON::parse (home.file (".quillo/config.json").loadFileAsString())["lyrics"].toString(), utf8 ("你"));
}

// Writes PNG snapshots of the window's states to a snapshots folder in the working directory, and
// checks one pixel of the version overlay.
TEST_F (MainViewTest, WritesSnapshotsOfTheWindowInItsStates)
{
    // Stalls generation so the busy state can be photographed.
    service.stall ("POST", "/music/api/plugin/v1/vocal");
    auto view = open();
    // The version check is allowed to finish, so the overlay is not in the first pictures.
    pumpMessagesUntil ([&] { return ! view->versionDialog->isVisible(); }, 10000);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    folder.createDirectory();
    // Writes the view's snapshot as PNG under the given name, replacing any old file, and returns
    // the image for checks.
    const auto snapshot = [&] (const char* name) {
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << name;
        return image;
    };

    snapshot ("window-empty.png");

    // Writes the score file and parses the same text into config.score, then restore() rebuilds
    // the roll from it.
    home.file (".quillo/midi.json").replaceWithText (convertedScore);
    view->config.score = {};
    jsonToMidiConverterResult (convertedScore, view->config.score);
    type (*view, utf8 ("天空好"));
    view->drops.restore();
    pumpMessagesFor (50);
    snapshot ("window-score.png");

    // Starts a generation that stays busy, since its create request hangs.
    view->generateButton->generateButton->triggerClick();
    pumpMessagesUntil ([&] { return view->midiRegion->notePanel->noteBox.busy; }, 3000);
    pumpMessagesFor (100);
    snapshot ("window-busy.png");

    view->versionDialog->setVisible (true);
    // Shows the overlay as if the version had been refused, with an empty reason.
    view->versionDialog->onVersionRejected ({});
    const auto overlay = snapshot ("window-version.png");

    // The overlay paints pure black at (310, 300).
    EXPECT_EQ (overlay.getPixelAt (310, 300), juce::Colours::black);
    // Releases the stalled create request at the end of the test.
    service.releaseStalls();
}

// The status text counts sung characters and every note, and shows the MIDI path along the bottom;
// changes are found by comparing pixels.
TEST_F (MainViewTest, StatusTextCountsSungCharactersAndEveryNote)
{
    auto view = open();
    // The lyrics count and note count areas are at the top right; the MIDI path line runs along
    // the bottom.
    const juce::Rectangle<int> lyricsCount (860, 30, 120, 30), notesCount (860, 60, 120, 30), midiLine (20, 750, 960, 30);
    // True when two images agree on every pixel inside the given area.
    const auto same = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // The baseline image, painted before anything is typed or drawn.
    const auto empty = paintOf (*view);

    // Punctuation, spaces and line breaks are not sung: still "Lyrics: 0".
    type (*view, utf8 ("，。 \n！"));
    // Punctuation, spaces and line breaks leave the lyrics count unchanged.
    EXPECT_TRUE (same (empty, paintOf (*view), lyricsCount));
    type (*view, utf8 ("一"));
    // One sung character changes the count area.
    EXPECT_FALSE (same (empty, paintOf (*view), lyricsCount));

    // Notes without words count too.
    type (*view, {});
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    // The lyrics are cleared first, so the note count changes for a note without a word.
    EXPECT_FALSE (same (empty, paintOf (*view), notesCount));

    // The MIDI file's path is shown along the bottom.
    EXPECT_TRUE (same (empty, paintOf (*view), midiLine));
    view->config.midiFile = "/home/someone/song.mid";
    // Any non-empty midiFile path changes that line.
    EXPECT_FALSE (same (empty, paintOf (*view), midiLine));
}

// A config file that fails to parse reports through the same box mechanism as every other message.
TEST_F (MainViewTest, SettingsMessagesGoThroughTheSameNotifier)
{
    home.file (".quillo").createDirectory();
    // Truncated JSON that cannot be parsed.
    home.file (".quillo/config.json").replaceWithText ("{broken");

    auto view = open();

    // The box is already recorded when open() returns, with no pumping needed.
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown[0].title, "Error");
    EXPECT_EQ (shown[0].message, "Failed to load config");
}

namespace
{
// Adds drawing and checking helpers for the song-editing tests below.
struct SongTest : public MainViewTest
{
    // Each SongTest calls the fixture's answerGenerations() before its body runs.
    SongTest() { answerGenerations(); }

    // A press and release in draw mode on the roll, at a tick and a pitch.
    static void drawAt (MainView& view, int tick, int pitch)
    {
        // Draw mode is chosen through its button, the same as a user would.
        view.modeController.editorButton.triggerClick();
        pumpMessagesFor (20);
        auto& panel = *view.midiRegion->notePanel;
        // The keyboard row for the pitch gives the y range of that pitch in the roll.
        const auto row = rowOfPitch (view.keyboard, pitch);
        // Two pixels right of the tick's x, and at the middle of the row, so the click lands on
        // that tick and pitch.
        const juce::Point<float> at ((float) panel.xAtTick (tick) + 2.0f, row.getStart() + row.getLength() / 2);
        // A press and release with no drag between them, which draws one note of the default
        // length.
        panel.mouseDown (mouseEventOn (panel, at));
        panel.mouseUp (mouseEventOn (panel, at));
        // A short pump lets the draw's updates land.
        pumpMessagesFor (20);
    }

    // The player holds the song as it stands, and no live render waits or runs.
    static bool liveUpToDate (const MainView& view) { return view.wavHandler->wavReady && ! view.wavHandler->isOutOfDate() && ! view.liveRender->isWorking(); }

    // Scans rows 92 to 117, in a band 320 pixels wide that ends 20 pixels from the right edge, for
    // strongly red pixels.
    static bool redUnderTheCounts (const juce::Image& image)
    {
        for (int y = 92; y < 118; ++y)
            for (int x = image.getWidth() - 340; x < image.getWidth() - 20; ++x)
                if (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 60)
                    return true;
        return false;
    }
};
} // namespace

// Drawing on the empty roll starts a song with a default header, saves it, and lets it generate.
TEST_F (SongTest, DrawingOnTheEmptyRollStartsASongThatGenerates)
{
    auto view = open();
    // Before the draw there is no song.
    ASSERT_EQ (view->state.get(), StateController::empty);

    // At tick 960, which is beat 3 of bar 1, pitch 67.
    drawAt (*view, 960, 67);

    // The song ends at the bar after its note.
    EXPECT_EQ (view->state.get(), StateController::loaded);
    EXPECT_EQ (view->metadata.ticksPerBeat, 480);
    // Worked example: the note spans 960 to 1440, inside the first 1920-tick bar of 4/4 at 480
    // ticks per beat, so the song is one bar long.
    EXPECT_EQ (view->metadata.numberOfBars, 1);
    // The default header: tempo 120 and 4/4, each starting at tick 0.
    EXPECT_EQ (view->tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 120.0 } }));
    EXPECT_EQ (view->timeSignatureEditor.getTimeSignatureChanges(), listOf<timeSignatureChange> ({ { 0, 4, 4 } }));
    ASSERT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 1u);
    const auto& note = *view->midiRegion->notePanel->noteBox.notes[0];
    EXPECT_EQ (note.pitch, 67);
    EXPECT_EQ (note.start, 960);
    // The default length is one beat: 960 + 480 = 1440.
    EXPECT_EQ (note.end, 1440);
    EXPECT_TRUE (note.isVisible());

    midiConverterResult saved;
    // The new song is saved to the score file at once.
    ASSERT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
    EXPECT_EQ (saved.metadata.ticksPerBeat, 480);
    EXPECT_EQ (saved.metadata.numberOfBars, 1);
    ASSERT_EQ (saved.instruments[0].notes.size(), 1);
    EXPECT_EQ (saved.instruments[0].notes[0].pitch, 67);

    // The service takes it: the request carries a real header.
    type (*view, utf8 ("啊"));
    // One word on one note is enough to enable generate.
    ASSERT_TRUE (view->generateButton->generateButton->isEnabled());
    generate (*view);
    ASSERT_EQ (service.requestsTo ("/music/api/plugin/v1/vocal").size(), 1u);
    // The body is parsed as JSON, so the header is checked field by field.
    const auto sent = juce::JSON::parse (juce::String (service.requestsTo ("/music/api/plugin/v1/vocal")[0].body));
    // The request carries the new song's real ticks per beat.
    EXPECT_EQ ((int) sent["metadata"]["ticksPerBeat"], 480);
    EXPECT_EQ (sent["instruments"][0]["notes"].size(), 1);
}

// On the empty roll the grid is not shown yet: a drag spans what the pointer covered.
TEST_F (SongTest, ADragOnTheEmptyRollDrawsTheLengthDragged)
{
    // A drag on the empty roll draws a note as long as the drag, not snapped to the grid.
    auto view = open();
    view->modeController.editorButton.triggerClick();
    pumpMessagesFor (20);
    auto& panel = *view->midiRegion->notePanel;
    // Four pixels into the row of pitch 60.
    const auto y = rowOfPitch (view->keyboard, 60).getStart() + 4.0f;
    // From x 88 to x 348, a drag of 260 pixels.
    const juce::Point<float> from (88.0f, y), to (348.0f, y);

    panel.mouseDown (mouseEventOn (panel, from));
    // The drag event carries its start point, with the final flag set to true.
    panel.mouseDrag (mouseEventOn (panel, to, from, {}, true));
    panel.mouseUp (mouseEventOn (panel, to, from, {}, true));
    pumpMessagesFor (50);

    ASSERT_EQ (panel.noteBox.notes.size(), 1u);
    const auto& note = *panel.noteBox.notes[0];
    // Tolerances of 100 pixels allow for any edge adjustment, but still tell a dragged length from
    // the one-beat default.
    EXPECT_NEAR (note.getX(), from.x, 100.0);
    EXPECT_NEAR (note.getRight(), to.x, 100.0);
}

// The keyboard shades what the chosen voice cannot sing and such a note is coloured as a
// warning; generate names it by its place and pitch, selects it and sends nothing.
TEST_F (SongTest, PitchesTheVoiceCannotSingAreShownBeforeGenerating)
{
    // Pitches outside the voice's range are shaded on the keys and coloured on the notes, and
    // generate names the note and sends nothing.
    auto view = open();
    view->newSong();
    auto& panel = *view->midiRegion->notePanel;
    // The second note is pitch 30 at tick 2400.
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 2400, 2880, {}, 30 } }));
    type (*view, utf8 ("天空"));
    // Scrolls the keys to the low note, so the low keys are visible in the snapshot.
    view->midiRegion->centreKeysOn (listOf<vocalNote> ({ { 2400, 2880, {}, 30 } }));
    pumpMessagesFor (20);

    // Samples the keyboard snapshot at the centre of the key for the pitch.
    const auto keyColour = [&] (int pitch) {
        const auto image = view->keyboard.createComponentSnapshot (view->keyboard.getLocalBounds());
        const auto key = view->keyboard.getRectangleForKey (pitch);
        return image.getPixelAt ((int) key.getCentreX(), (int) key.getCentreY());
    };
    // Samples a note's own snapshot a quarter of the way across and halfway down, inside its fill.
    const auto fillOf = [] (MidiNote& note) { return note.createComponentSnapshot (note.getLocalBounds()).getPixelAt (note.getWidth() / 4, note.getHeight() / 2); };
    // The low note, pitch 30, is the one whose colour changes with the voice.
    auto& low = *panel.noteBox.notes[1];

    // The male voice sings down to E1 (28).
    EXPECT_EQ (keyColour (26), juce::Colour (Keyboard::unsingableWhiteColour));
    // E1 (28) is the male voice's lowest pitch, so it is drawn white while 26 below it is shaded.
    EXPECT_EQ (keyColour (28), juce::Colours::white);
    // Pitch 30 lies within the male range, so its note has the normal colour.
    EXPECT_EQ (fillOf (low), juce::Colour (MidiNote::normalColour));

    // The female voice from C2 (36).
    view->voiceBox.setSelectedId (VoiceListLookAndFeel::femaleId, juce::sendNotificationSync);
    // Below C2, white and black keys are shaded in their own colours: 35 is white and 34 is black.
    EXPECT_EQ (keyColour (35), juce::Colour (Keyboard::unsingableWhiteColour));
    EXPECT_EQ (keyColour (34), juce::Colour (Keyboard::unsingableBlackColour));
    EXPECT_EQ (keyColour (36), juce::Colours::white);
    // The same pitch 30 turns to the warning colour under the female voice.
    EXPECT_EQ (fillOf (low), juce::Colour (MidiNote::unsingableColour));

    view->generateButton->generateButton->triggerClick();
    pumpMessagesFor (50);
    // Generate checks the range before it builds any request.
    EXPECT_TRUE (service.requestsTo ("/music/api/plugin/v1/vocal").empty());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Failed to create vocal");
    // Worked example: 2400 = 1920 + 480, so counted from 1 it is bar 2, beat 2, and pitch 30 is
    // F#1.
    EXPECT_TRUE (shown[0].message.contains (utf8 ("第 2 小節第 2 拍的音符 F#1"))) << shown[0].message;
    // The message also names C2, the chosen voice's lowest pitch.
    EXPECT_TRUE (shown[0].message.contains ("C2")) << shown[0].message;
    // The offending note is selected, so it can be found.
    EXPECT_EQ (low.state, MidiNote::selected);
    EXPECT_TRUE (view->generateButton->generateButton->isVisible());
    // The panel never went busy, since nothing was sent.
    EXPECT_FALSE (panel.noteBox.busy);
}

// Ctrl+N replaces the song with an empty one without a box, and a single undo brings back the song
// and its lyrics.
TEST_F (SongTest, CtrlNStartsAnEmptySongWithoutAsking)
{
    home.file (".quillo").createDirectory();
    home.file (".quillo/midi.json").replaceWithText (convertedScore);
    auto view = open();
    // Sets a MIDI path that the new song must clear.
    view->config.midiFile = "/home/someone/song.mid";
    type (*view, utf8 ("天空好"));
    ASSERT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 3u);
    ASSERT_EQ (view->metadata.numberOfBars, 4);
    generate (*view);
    // Generation loaded a WAV of non-zero length into the player.
    ASSERT_GT (view->wavPlayer.transportSource.getTotalLength(), 0);

    // Ctrl+N is handled by the view, so keyPressed returns true.
    EXPECT_TRUE (view->keyPressed (juce::KeyPress ('n', juce::ModifierKeys::ctrlModifier, 0)));
    pumpMessagesFor (50);

    // The new song has no vocal until it is rendered: nothing to play or to drag out.
    EXPECT_FALSE (view->wavHandler->wavReady);
    // The player's source is empty, and play is disabled.
    EXPECT_EQ (view->wavPlayer.transportSource.getTotalLength(), 0);
    EXPECT_FALSE (view->wavPlayer.playOrPause.isEnabled());
    EXPECT_TRUE (view->config.wavFile.isEmpty());

    // The lyrics belonged to the song that went: New starts without them.
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (view->lyricsEditor.getText().isEmpty());
    EXPECT_TRUE (view->midiRegion->notePanel->noteBox.notes.empty());
    // An empty song still has a one-bar header at 480 ticks per beat, in the loaded state rather
    // than empty.
    EXPECT_EQ (view->metadata.numberOfBars, 1);
    EXPECT_EQ (view->metadata.ticksPerBeat, 480);
    EXPECT_EQ (view->state.get(), StateController::loaded);
    EXPECT_TRUE (view->config.midiFile.isEmpty());

    midiConverterResult saved;
    ASSERT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
    EXPECT_EQ (saved.metadata.numberOfBars, 1);
    // Either form of an empty score is accepted.
    EXPECT_TRUE (saved.instruments.isEmpty() || saved.instruments[0].notes.isEmpty());

    // A plain N is a key like any other.
    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('n')));

    // New is one step: undone, the song and its lyrics are back.
    view->document.undo();
    // A pump lets the undo reach the lyrics field and the roll.
    pumpMessagesFor (20);
    // The lyrics come back with the notes in the same step.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("天空好"));
    EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 3u);
}

// A note drawn or stretched past the end grows the song by whole bars and saves the new length.
TEST_F (SongTest, TheScoreGrowsByWholeBarsToHoldANoteDrawnOrStretchedPastItsEnd)
{
    // newSong() gives a loaded one-bar song to draw on.
    auto view = open();
    view->newSong();
    const auto bar = 1920;

    // The room past the last bar can be drawn on.
    drawAt (*view, 16 * bar + 100, 60);
    // Worked example: 16 times 1920 plus 100 = 30820 falls in bar 17, and the one-beat note ends
    // at 31300, still in bar 17.
    EXPECT_EQ (view->metadata.numberOfBars, 17);

    // A note stretched into the bar after: one more bar, saved with the score.
    const auto [id, drawn] = *view->document.notes().begin();
    // A copy of the drawn note, changed to make the edit's after-state.
    auto stretched = drawn;
    // An end at 18 times 1920 plus 10 falls 10 ticks into bar 19, which makes the song 19 bars.
    stretched.end = 18 * bar + 10;
    // One settings step with the note's id and its before and after states, as an edit would
    // record it.
    view->midiRegion->notePanel->edits.settingsStep ({ { id, drawn, stretched } });
    pumpMessagesFor (20);
    EXPECT_EQ (view->metadata.numberOfBars, 19);

    midiConverterResult saved;
    ASSERT_TRUE (jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved));
    // The saved score has the new length.
    EXPECT_EQ (saved.metadata.numberOfBars, 19);

    // The scroll range follows: the end of the new last bar can be scrolled to.
    EXPECT_GE (view->midiRegion->scrollEnd(), 19.0 * bar);
    // The scroll bar's limit has grown to reach the end of bar 19.
    EXPECT_GE (view->midiRegion->horizontalBar.getMaximumRangeLimit(), 19.0 * bar);
}

// Extra width and height go to the roll; the controls on the right keep their distance from the
// right edge.
TEST_F (SongTest, ATallerAndWiderWindowGivesItsRoomToTheRoll)
{
    auto view = open();

    // Two window sizes, one of them an odd height.
    for (const auto& [W, H] : { std::pair { 1600, 1100 }, std::pair { 1920, 1053 } })
    {
        view->setSize (W, H);
        // Worked example: 320 above the roll and 30 for the file line below it, so 1100 gives 750
        // and 1053 gives 703.
        const auto rollHeight = H - 320 - 30;

        // Offsets from W keep the same right margins as the 1000-wide layout, for example W - 233
        // gives 767 at 1000.
        const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
            { &view->lyricsEditor, { 20, 30, 250, 210 } },
            { &view->voiceBox, { 300, 30, 220, 30 } },
            { &view->openFolderButton, { W - 120, 130, 100, 40 } },
            { &view->keyboard, { 20, 320, 50, rollHeight - ExpressionArea::defaultHeight } },
            { view->midiRegion.get(), { 70, 320, W - 90, rollHeight } },
            { &view->wavPlayer, { 40, 292, 105, 15 } },
            { view->wavHandler.get(), { W - 140, 288, 120, 25 } },
            { view->generateButton.get(), { W - 233, 288, 80, 30 } },
            { view->trackMonitor.get(), { W - 623, 288, 160, 30 } },
        };

        // Each failure names the window size and the component.
        for (const auto& [component, bounds] : expected)
            EXPECT_EQ (component->getBounds(), bounds) << W << "x" << H << " " << component->getName() << " " << component->getBounds().toString();

        // No empty band: the roll ends just above the file line.
        EXPECT_EQ (view->midiRegion->getBottom(), H - 30);
    }
}

// Each kind of change marks the WAV out of date, undoing it clears the mark, and a generation
// clears it for good.
TEST_F (SongTest, TheWavIsMarkedOutOfDateByEachKindOfChangeAndClearedByAGeneration)
{
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 480, 960, {}, 60 }, { 960, 1440, {}, 62 } }));
    type (*view, utf8 ("你好"));
    // The WAV is fresh after the generation.
    generate (*view);

    // A snapshot of the export area, whose look shows the mark.
    const auto exportArea = [&] { return view->wavHandler->createComponentSnapshot (view->wavHandler->getLocalBounds()); };
    const auto fresh = exportArea();
    ASSERT_FALSE (view->wavHandler->isOutOfDate());
    // True when any pixel of the export area differs from the fresh image.
    const auto markChanged = [&] {
        const auto now = exportArea();
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y) != fresh.getPixelAt (x, y))
                    return true;
        return false;
    };

    // A named change with the action that makes it and the action that takes it back.
    struct Change
    {
        const char* name;
        std::function<void()> make, undo;
    };

    // Words, tempo, meter and voice, each with an undo that restores the rendered value.
    const Change changes[] = {
        { "words", [&] { type (*view, utf8 ("你們")); }, [&] { type (*view, utf8 ("你好")); } },
        { "tempo", [&] { enter (*view->trackMonitor->tempoController, "90"); }, [&] { enter (*view->trackMonitor->tempoController, "120"); } },
        { "meter", [&] { enter (*view->trackMonitor->timeSignatureController, "3/4"); }, [&] { enter (*view->trackMonitor->timeSignatureController, "4/4"); } },
        { "voice", [&] { view->voiceBox.setSelectedId (VoiceListLookAndFeel::femaleId, juce::sendNotificationSync); }, [&] { view->voiceBox.setSelectedId (VoiceListLookAndFeel::maleId, juce::sendNotificationSync); } },
    };

    for (const auto& change : changes)
    {
        // Each change sets both the handler's flag and the timeline's flag, and changes the export
        // area's look.
        change.make();
        EXPECT_TRUE (view->wavHandler->isOutOfDate()) << change.name;
        EXPECT_TRUE (view->midiRegion->timeLine->audioOutOfDate) << change.name;
        EXPECT_TRUE (markChanged()) << change.name;

        // Back as it was rendered: the WAV matches again.
        change.undo();
        // Returning to the rendered values clears the mark, since the song is again what was
        // rendered.
        EXPECT_FALSE (view->wavHandler->isOutOfDate()) << change.name;
        EXPECT_FALSE (view->midiRegion->timeLine->audioOutOfDate) << change.name;
    }

    // A note drawn before the others takes no word: what is sung, and so the WAV, is as
    // it was, until the note is given a word.
    drawAt (*view, 0, 64);
    // The drawn note is added, making three.
    ASSERT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 3u);
    // The new first note shows as a gap mark before the words.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("＿你好"));
    // A wordless note is not sung, so the WAV still matches.
    EXPECT_FALSE (view->wavHandler->isOutOfDate());
    // Giving the new note a word changes what is sung.
    type (*view, utf8 ("啊你好"));
    EXPECT_TRUE (view->wavHandler->isOutOfDate());

    generate (*view);
    // A new generation clears the mark.
    EXPECT_FALSE (view->wavHandler->isOutOfDate());
    EXPECT_FALSE (view->midiRegion->timeLine->audioOutOfDate);

    // The mark survives a restart: the WAV is remembered with the score it was made from.
    type (*view, utf8 ("你們好"));
    // The view is closed and opened again, with the lyrics changed after the last render.
    view.reset();
    view = open();
    EXPECT_TRUE (view->wavHandler->wavReady);
    // After the restart the old WAV is loaded and still marked out of date.
    EXPECT_TRUE (view->wavHandler->isOutOfDate());
}

// A drop during a generation cancels it at once, and the late render never replaces the WAV.
TEST_F (SongTest, ADropDuringAGenerationCancelsItAndTheLateWavNeverLands)
{
    // The create request hangs, so the generation is still running when the drop comes.
    service.stall ("POST", "/music/api/plugin/v1/vocal");
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, convertedScore });
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    type (*view, utf8 ("你"));
    // The WAV path before the generation, which must stay unchanged.
    const auto wavBefore = view->config.wavFile;

    view->generateButton->generateButton->triggerClick();
    // Waits until the create request has been sent.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! service.requestsTo ("/music/api/plugin/v1/vocal").empty(); }, 3000));

    const auto midi = home.file ("next.mid");
    midi.replaceWithText ("MThd");
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);

    // The cancel is done within the drop call itself.
    EXPECT_FALSE (view->wavHandler->isGenerating());
    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);
    EXPECT_FALSE (view->generateButton->cancelButton->isVisible());
    // The converted three-note song loads.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded && view->midiRegion->notePanel->noteBox.notes.size() == 3; }));

    service.releaseStalls();
    // The late answer is allowed to arrive before the checks.
    pumpMessagesUntil ([&] { return ! view->wavHandler->isThreadRunning(); }, 15000);
    pumpMessagesFor (200);

    EXPECT_TRUE (shown.empty());
    // The old path stays, and the new song has no WAV ready.
    EXPECT_EQ (view->config.wavFile, wavBefore);
    EXPECT_FALSE (view->wavHandler->wavReady);
}

// Loading a new song marks the previous song's WAV out of date.
TEST_F (SongTest, ADroppedSongMarksTheWavOfTheLastOneOutOfDate)
{
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, convertedScore });
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 67 } }));
    type (*view, utf8 ("你"));
    generate (*view);

    const auto midi = home.file ("next.mid");
    midi.replaceWithText ("MThd");
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded && view->midiRegion->notePanel->noteBox.notes.size() == 3; }));

    // The WAV made for the old song does not match the dropped one.
    EXPECT_TRUE (view->wavHandler->isOutOfDate());
}

TEST_F (SongTest, UndoingADropBringsBackTheSongAsItWasAndRedoTheDroppedOne)
{
    // The dropped song is longer: its last note would grow the one before if its notes
    // were put back while the other song's header was in force.
    service.answer ("POST", "/music/api/plugin/v1/midi/convert", { 200, R"({"metadata": {"ticksPerBeat": 480, "numberOfBars": 21,
        "tempoChanges": [{"time": 0, "tempo": 100.0}], "timeSignatureChanges": [{"time": 0, "numerator": 4, "denominator": 4}]},
        "instruments": [{"program": "vocal_leadsheet", "notes": [{"start": 0, "end": 480, "word": "", "pitch": 60},
        {"start": 38400, "end": 38880, "word": "", "pitch": 62}], "controlChanges": []}]})" });
    // Opened after the answer is set, so the drop below gets the 21-bar song.
    auto view = open();
    // A one-bar song with one note at 960, rendered once.
    drawAt (*view, 960, 67);
    type (*view, utf8 ("你"));
    generate (*view);
    // The drawn song is one bar long.
    ASSERT_EQ (view->metadata.numberOfBars, 1);
    ASSERT_FALSE (view->wavHandler->isOutOfDate());

    const auto midi = home.file ("long.mid");
    midi.replaceWithText ("MThd");
    // The dropped song has tempo 100 and 21 bars; its last note starts at 38400, which is 20 bars
    // in.
    view->midiRegion->filesDropped ({ midi.getFullPathName() }, 100, 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->state.get() == StateController::loaded && view->midiRegion->notePanel->noteBox.notes.size() == 2; }));
    ASSERT_EQ (view->metadata.numberOfBars, 21);

    // The saved length, or -1 if the file does not parse.
    const auto savedBars = [&] {
        midiConverterResult saved;
        return jsonToMidiConverterResult (home.file (".quillo/midi.json").loadFileAsString(), saved) ? saved.metadata.numberOfBars : -1;
    };

    // Undo and redo go through the panel's edit history.
    auto& edits = view->midiRegion->notePanel->edits;

    // Two rounds show that the step can be undone and redone again.
    for (int round = 0; round < 2; ++round)
    {
        // undo() returns whether there was a step to undo.
        ASSERT_TRUE (edits.undo());
        pumpMessagesFor (50);
        ASSERT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 1u) << round;
        EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes[0]->pitch, 67) << round;
        // The header goes back with the notes: one bar, and tempo 120.
        EXPECT_EQ (view->metadata.numberOfBars, 1) << round;
        EXPECT_EQ (savedBars(), 1) << round;
        EXPECT_EQ (view->tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 120.0 } })) << round;
        EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("你")) << round;
        // The old song is back as it was rendered, so its WAV matches again.
        EXPECT_FALSE (view->wavHandler->isOutOfDate()) << round;

        // Redo reapplies the drop.
        ASSERT_TRUE (edits.redo());
        pumpMessagesFor (50);
        EXPECT_EQ (view->midiRegion->notePanel->noteBox.notes.size(), 2u) << round;
        EXPECT_EQ (view->metadata.numberOfBars, 21) << round;
        EXPECT_EQ (savedBars(), 21) << round;
        EXPECT_EQ (view->tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 100.0 } })) << round;
        // The WAV does not belong to the redone song.
        EXPECT_TRUE (view->wavHandler->isOutOfDate()) << round;
    }
}

// Generating an unchanged song does not rewrite the score file; a real change still does.
TEST_F (SongTest, AskingWhetherToGenerateOrGeneratingLeavesAnUnchangedScoreFileAlone)
{
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    type (*view, utf8 ("你好"));
    // A pump lets the last change save.
    pumpMessagesFor (100);

    // The score file as the last change left it, marked so a rewrite shows.
    const auto scoreFile = home.file (".quillo/midi.json");
    // The saved text holds the key and value with a space, as the saver writes them.
    ASSERT_TRUE (scoreFile.loadFileAsString().contains ("\"pitch\": 62"));
    // A marker value, so that any rewrite would show.
    scoreFile.replaceWithText ("untouched");

    // The song can be generated.
    EXPECT_TRUE (view->midiRegion->canGenerate());
    generate (*view);
    pumpMessagesFor (100);
    // The file keeps the marker after generating.
    EXPECT_EQ (scoreFile.loadFileAsString(), "untouched");

    // A real change is saved as ever.
    type (*view, utf8 ("你們"));
    // The change rewrote the file.
    EXPECT_TRUE (scoreFile.loadFileAsString().contains ("\"pitch\": 62"));
}

// Voice, grid and edit mode are saved and restored, and the request carries the saved voice.
TEST_F (SongTest, VoiceGridAndModeComeBackAfterARestart)
{
    {
        auto view = open();
        // setSelectedId sends its notification asynchronously by default, so the pump below lets
        // it take effect.
        view->voiceBox.setSelectedId (VoiceListLookAndFeel::femaleId);
        // A grid id of 16 is the value written as grid.
        view->gridController.comboBox.setSelectedId (16);
        view->modeController.editorButton.triggerClick();
        pumpMessagesFor (50);
        // The view's voice is the model for the female id.
        EXPECT_EQ (view->voice, VoiceListLookAndFeel::modelOf (VoiceListLookAndFeel::femaleId));
    }

    // Read after the block ends, once the first view has closed and written its settings.
    const auto stored = juce::JSON::parse (home.file (".quillo/config.json").loadFileAsString());
    EXPECT_EQ (stored["voice"].toString(), VoiceListLookAndFeel::modelOf (VoiceListLookAndFeel::femaleId));
    EXPECT_EQ ((int) stored["grid"], 16);
    // Draw mode is stored as the string draw.
    EXPECT_EQ (stored["editMode"].toString(), "draw");

    auto view = open();
    EXPECT_EQ (view->voiceBox.getSelectedId(), VoiceListLookAndFeel::femaleId);
    EXPECT_EQ (view->voice, VoiceListLookAndFeel::modelOf (VoiceListLookAndFeel::femaleId));
    EXPECT_EQ (view->gridController.comboBox.getSelectedId(), 16);
    // The restored mode is the draw mode.
    EXPECT_EQ (view->rollView.mode, ModeController::drawMode);

    // The request carries the voice chosen before the restart.
    EXPECT_EQ (view->buildRequest (true).model, VoiceListLookAndFeel::modelOf (VoiceListLookAndFeel::femaleId));
}

// A settings file without voice, grid or mode loads without complaint and uses the defaults.
TEST_F (SongTest, ASettingsFileWithoutTheChoicesReadsAsBefore)
{
    home.file (".quillo").createDirectory();
    // Only the lyrics are stored.
    home.file (".quillo/config.json").replaceWithText (utf8 (R"({"lyrics": "歌"})"));

    auto view = open();

    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (view->voiceBox.getSelectedId(), VoiceListLookAndFeel::maleId);
    // Defaults: the male voice, grid id 4, and select mode.
    EXPECT_EQ (view->gridController.comboBox.getSelectedId(), 4);
    EXPECT_EQ (view->rollView.mode, ModeController::selectMode);
    // The lyrics are restored.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("歌"));
}

// A position typed after a meter change is counted in the new meter.
TEST_F (SongTest, PositionsTypedAfterAMeterChangeUseTheNewMeter)
{
    home.file (".quillo").createDirectory();
    home.file (".quillo/midi.json").replaceWithText (convertedScore);
    auto view = open();

    // Changes the meter to three beats per bar.
    enter (*view->trackMonitor->timeSignatureController, "3/4");
    // Bar 3, beat 1, in bar:beat:tick form.
    enter (*view->trackMonitor->barsController, "3:1:1");

    // Two bars of three beats.
    EXPECT_EQ (view->rollView.playheadTick, 2 * 3 * 480);
    // Worked example: two bars of three beats of 480 ticks each is 2880 ticks, and the field shows
    // it zero-padded.
    EXPECT_EQ (view->trackMonitor->barsController->text, "3:01:01");
}

// Notes without a word are counted in red, but generate stays enabled and the request carries only
// the notes that have words.
TEST_F (SongTest, NotesWithoutAWordAreCountedInRedAndGenerationStaysOpen)
{
    auto view = open();
    view->newSong();
    // Three notes for two words.
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 }, { 960, 1440, {}, 64 } }));

    type (*view, utf8 ("天空"));
    EXPECT_TRUE (redUnderTheCounts (paintOf (*view)));
    EXPECT_TRUE (view->generateButton->generateButton->isEnabled());
    // buildRequest(false) carries two notes, so the third, wordless note is left out.
    EXPECT_EQ (view->buildRequest (false).instruments[0].notes.size(), 2);

    type (*view, utf8 ("天空好"));
    // With a word on every note there is no red.
    EXPECT_FALSE (redUnderTheCounts (paintOf (*view)));

    // No notes at all is not a warning.
    view->newSong();
    // A song with no notes shows no warning.
    EXPECT_FALSE (redUnderTheCounts (paintOf (*view)));
}

// Overlapping notes turn the counter under the roll red until they no longer overlap.
TEST_F (SongTest, OverlappingNotesAreCountedInRedUnderTheRoll)
{
    auto view = open();
    view->newSong();
    auto& panel = *view->midiRegion->notePanel;
    // The first two notes both start at 0, so they overlap for 480 ticks.
    panel.setNotes (listOf<vocalNote> ({ { 0, 960, {}, 60 }, { 0, 480, {}, 62 }, { 960, 1440, {}, 64 } }));

    // Scans the 26 rows above the bottom edge, across x 20 to 319, for strongly red pixels.
    const auto redUnderTheRoll = [&] {
        const auto image = paintOf (*view);
        for (int y = image.getHeight() - 28; y < image.getHeight() - 2; ++y)
            for (int x = 20; x < 320; ++x)
                if (image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 60)
                    return true;
        return false;
    };
    EXPECT_TRUE (redUnderTheRoll());

    // Selects only the second note, which is the one nudged.
    panel.selectOnly ({ panel.noteBox.notes[1]->id });
    panel.edits.nudge (1, 0);
    // After one nudge of that note, nothing overlaps.
    EXPECT_FALSE (redUnderTheRoll());
}

// Icon-only buttons have tooltips, and the empty lyrics field shows a hint.
TEST_F (SongTest, IconButtonsHaveTooltipsAndTheEmptyLyricsAPlaceholder)
{
    auto view = open();

    // Play, stop, redo, the mode buttons and the volume slider each have a tooltip.
    for (juce::SettableTooltipClient* control : std::initializer_list<juce::SettableTooltipClient*> { &view->wavPlayer.playOrPause, &view->wavPlayer.stop, &view->wavPlayer.redo, &view->modeController.editorButton, &view->modeController.selectorButton, &view->volumeEditor->slider })
        EXPECT_TRUE (control->getTooltip().isNotEmpty());

    EXPECT_EQ (view->lyricsEditor.getTextToShowWhenEmpty(), utf8 ("在這裡輸入歌詞，每個字唱一個音符"));

    // Drawn while the field is empty, gone once something is typed.
    const auto snapshot = [&] { return view->lyricsEditor.createComponentSnapshot (view->lyricsEditor.getLocalBounds()); };
    // True when any pixel differs.
    const auto differ = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    // Cleared lyrics, so the hint is drawn.
    type (*view, {});
    const auto withHint = snapshot();
    // A single space is enough to hide the hint.
    type (*view, " ");
    EXPECT_TRUE (differ (withHint, snapshot()));
}

// With the live switch on, each kind of change is heard without pressing generate: once
// the edits stop, the song is rendered in the background into the cache, and the player
// takes it with nothing locked and no box.
TEST_F (SongTest, LiveRenderingFollowsEachChangeWithoutLockingAnything)
{
    // Set before open(), so the view starts with live rendering on.
    liveRendering = true;
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 480, 960, {}, 60 }, { 960, 1440, {}, 62 } }));
    type (*view, utf8 ("你好"));

    // Returns the create requests received so far.
    const auto creates = [this] { return service.requestsTo ("/music/api/plugin/v1/vocal"); };
    // The player holds a WAV that matches the song.
    const auto upToDate = [&] { return view->wavHandler->wavReady && ! view->wavHandler->isOutOfDate(); };
    // The switch reports that it is working while a render is pending.
    EXPECT_TRUE (view->switches->isWorking());
    ASSERT_TRUE (pumpMessagesUntil (upToDate, 3000));
    EXPECT_FALSE (view->switches->isWorking());
    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);
    EXPECT_TRUE (view->generateButton->generateButton->isEnabled());
    // A live render lands in the live cache folder.
    EXPECT_TRUE (juce::File (view->wavHandler->wavPath).isAChildOf (home.file (".quillo/live")));
    // Not one WAV is written to the result folder.
    EXPECT_TRUE (home.file ("Documents/quillo").findChildFiles (juce::File::findFiles, true, "*.wav").isEmpty());
    // One create request was sent for the first state.
    ASSERT_EQ (creates().size(), 1u);
    // The second note's word in that request is the second typed character.
    EXPECT_EQ (juce::JSON::parse (juce::String (creates()[0].body))["instruments"][0]["notes"][1]["word"].toString(), utf8 ("好"));

    // Each change paired with a check of the request body it should produce.
    const struct
    {
        const char* name;
        std::function<void()> make;
        std::function<bool (const juce::var& sent)> sentIt;
    } changes[] = {
        { "words", [&] { type (*view, utf8 ("你們")); }, [] (const juce::var& sent) { return sent["instruments"][0]["notes"][1]["word"].toString() == utf8 ("們"); } },
        { "tempo", [&] { enter (*view->trackMonitor->tempoController, "90"); }, [] (const juce::var& sent) { return (double) sent["metadata"]["tempoChanges"][0]["tempo"] == 90.0; } },
        { "voice", [&] { view->voiceBox.setSelectedId (VoiceListLookAndFeel::femaleId, juce::sendNotificationSync); }, [] (const juce::var& sent) { return sent["voice"]["model"].toString().contains ("female"); } },
        // A note drawn before the others, given a word.
        { "notes", [&] { drawAt (*view, 0, 64); type (*view, utf8 ("啊你們")); }, [] (const juce::var& sent) { return (int) sent["instruments"][0]["notes"][0]["start"] == 0 && (int) sent["instruments"][0]["notes"][0]["pitch"] == 64; } },
    };

    for (const auto& change : changes)
    {
        // The create count before the change.
        const auto before = creates().size();
        change.make();
        EXPECT_TRUE (view->wavHandler->isOutOfDate()) << change.name;
        // Half the quiet period: the render must wait for edits to stop, so nothing is sent yet.
        pumpMessagesFor (LiveRender::quietMs / 2);
        EXPECT_EQ (creates().size(), before) << change.name << " was rendered before the edits stopped";
        ASSERT_TRUE (pumpMessagesUntil (upToDate, 3000)) << change.name;
        // Exactly one more request is sent for each change.
        ASSERT_EQ (creates().size(), before + 1) << change.name;
        // The latest request carries the change.
        EXPECT_TRUE (change.sentIt (juce::JSON::parse (juce::String (creates().back().body)))) << change.name;
    }

    // Live renders never open a box.
    EXPECT_TRUE (shown.empty());
}

TEST_F (SongTest, ALiveRenderThatFailsIsSaidUnderTheRollAndTheSwitchTurnsItOff)
{
    liveRendering = true;
    // HTTP 400 with an externalMessage, which must show under the roll.
    service.answer ("POST", "/music/api/plugin/v1/vocal", { 400, R"({"code": 400, "externalCode": 40001, "externalMessage": "音符超出範圍"})" });
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 480, 960, {}, 60 } }));
    type (*view, utf8 ("你"));

    // The failure lands in liveProblem and not in a box.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->liveProblem.isNotEmpty(); }, 3000));
    EXPECT_TRUE (view->liveProblem.contains (utf8 ("音符超出範圍"))) << view->liveProblem;
    EXPECT_TRUE (shown.empty()) << "a live render's failure opened a box";

    // Said in the line under the roll, in the failure's colour.
    const auto image = paintOf (*view);
    // Counts reddish pixels in the bottom 30 rows across x 20 to 599, with a looser green limit
    // that allows for antialiased text.
    int coloured = 0;
    for (int y = image.getHeight() - 30; y < image.getHeight(); ++y)
        for (int x = 20; x < 600; ++x)
            coloured += image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 140 ? 1 : 0;
    // More than 20 such pixels means the line is drawn.
    EXPECT_GT (coloured, 20);

    // Switched off: the line goes, nothing more is sent, and the choice is kept.
    view->switches->live.setToggleState (false, juce::sendNotificationSync);
    // Turning the switch off clears the problem.
    EXPECT_TRUE (view->liveProblem.isEmpty());
    // The create count before the next edit.
    const auto sent = service.requestsTo ("/music/api/plugin/v1/vocal").size();
    type (*view, utf8 ("我"));
    // Longer than the quiet period, so any render would have been sent by now.
    pumpMessagesFor (LiveRender::quietMs + 300);
    // No new create request is sent.
    EXPECT_EQ (service.requestsTo ("/music/api/plugin/v1/vocal").size(), sent);
    EXPECT_FALSE (view->switches->isWorking());

    view.reset();
    view = open();
    // The off state is kept after a restart.
    EXPECT_FALSE (view->switches->live.getToggleState());
}

// Drawing a note, nudging it and clicking a key sound the pitch through the output's mix,
// until the switch turns it off.
TEST_F (SongTest, PitchesAreHeardAsTheyAreDrawnNudgedOrClickedUnlessSwitchedOff)
{
    auto view = open();
    // Blocks of 441 samples at 44100 Hz, 10 ms each.
    view->playback.prepareToPlay (441, 44100.0);

    // The next 0.5 s of what the device would play (a sounded pitch dies within it), and
    // the frequency of its first 0.125 s from its crossings.
    const auto heardFrequency = [&] {
        // Two channels; only the left one is read.
        juce::AudioBuffer<float> buffer (2, 441);
        std::vector<float> heard;
        // 50 blocks of 441 samples make 22050 samples, or 0.5 s.
        for (int b = 0; b < 50; ++b)
        {
            juce::AudioSourceChannelInfo info (&buffer, 0, 441);
            view->playback.getNextAudioBlock (info);
            heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 441);
        }
        int crossings = 0;
        float loudest = 0.0f;
        // The first quarter is 5512 samples, or 0.125 s.
        for (size_t i = 1; i < heard.size() / 4; ++i)
        {
            crossings += (heard[i - 1] < 0.0f) != (heard[i] < 0.0f) ? 1 : 0;
            loudest = juce::jmax (loudest, std::abs (heard[i]));
        }
        // Near silence counts as zero. Otherwise, two crossings per cycle: 110 crossings in 0.125
        // s gives 110 / 0.125 / 2 = 440 Hz.
        return loudest < 0.01f ? 0.0 : crossings / 0.125 / 2.0;
    };

    // Pitch 69 sounds at 440 Hz.
    drawAt (*view, 960, 69);
    EXPECT_NEAR (heardFrequency(), 440.0, 40.0) << "the drawn note";

    auto& panel = *view->midiRegion->notePanel;
    panel.selectOnly ({ view->document.idsInOrder().front() });
    // The down key moves the selected note a semitone, to 68, which is 415.3 Hz.
    ASSERT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &panel));
    EXPECT_NEAR (heardFrequency(), 415.3, 40.0) << "the nudged note, a semitone down";

    // The row of pitch 64, 329.6 Hz.
    const auto row = rowOfPitch (view->keyboard, 64);
    // The click point at x 10 lies inside the keyboard.
    ASSERT_TRUE (view->keyboard.getLocalBounds().toFloat().contains (10.0f, row.getStart() + row.getLength() / 2));
    view->keyboard.mouseDown (mouseEventOn (view->keyboard, { 10.0f, row.getStart() + row.getLength() / 2 }));
    EXPECT_NEAR (heardFrequency(), 329.6, 35.0) << "the clicked key";

    // Turns off the note preview switch.
    view->switches->preview.setToggleState (false, juce::sendNotificationSync);
    drawAt (*view, 1920, 69);
    view->keyboard.mouseDown (mouseEventOn (view->keyboard, { 10.0f, row.getStart() + row.getLength() / 2 }));
    // Neither drawing nor clicking a key is heard.
    EXPECT_EQ (heardFrequency(), 0.0) << "heard with the switch off";
    // The choice is stored in the config.
    EXPECT_FALSE (view->config.notePreview);
}

// An audio file dropped on the roll becomes the song's backing track in one undo step,
// plays instead of the file's parts, and the song file keeps it by its path.
TEST_F (SongTest, ADroppedAudioFileIsTheBackingTrackKeptWithTheSong)
{
    auto view = open();
    const auto audio = home.file ("band.flac");
    // The external sox tool writes one second of a 440 Hz stereo sine as FLAC.
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-n", "-r", "44100", "-c", "2", audio.getFullPathName(), "synth", "1", "sine", "440" }));
    // Waits up to 10 seconds for it to finish.
    sox.waitForProcessToFinish (10000);

    // On the empty roll: a song starts to play it with.
    view->midiRegion->filesDropped ({ audio.getFullPathName() }, 100, 100);
    // A short pump lets the drop take effect.
    pumpMessagesFor (50);
    EXPECT_EQ (view->state.get(), StateController::loaded);
    // The dropped file is the backing track, kept by its path.
    EXPECT_EQ (view->document.backingTrack, audio.getFullPathName());
    // Accompaniment becomes available.
    EXPECT_TRUE (view->switches->accompaniment.isEnabled());
    EXPECT_TRUE (shown.empty());

    // Undo removes it in one step.
    ASSERT_TRUE (view->document.undo());
    pumpMessagesFor (50);
    EXPECT_TRUE (view->document.backingTrack.isEmpty());
    EXPECT_FALSE (view->switches->accompaniment.isEnabled());
    // Redo puts it back.
    ASSERT_TRUE (view->document.redo());
    pumpMessagesFor (50);
    EXPECT_EQ (view->document.backingTrack, audio.getFullPathName());

    // Saved and opened again.
    fileToChoose = home.file ("song.voxlet");
    // Saves to fileToChoose.
    view->songCommands->saveAs();
    pumpMessagesFor (50);
    SongFile::Contents read;
    // read returns an empty string when it succeeds.
    ASSERT_EQ (SongFile::read (fileToChoose.loadFileAsString(), read), juce::String());
    EXPECT_EQ (read.backingTrack, audio.getFullPathName());

    // A new song has no backing track.
    view->newSong();
    pumpMessagesFor (50);
    EXPECT_TRUE (view->document.backingTrack.isEmpty());
    // Opening the file restores it.
    view->songCommands->openFile (fileToChoose);
    pumpMessagesFor (50);
    EXPECT_EQ (view->document.backingTrack, audio.getFullPathName());

    // One that cannot be read is said so, by name, once the output would play it.
    const auto broken = home.file ("broken.ogg");
    // Not audio.
    broken.replaceWithText ("no sound here");
    view->midiRegion->filesDropped ({ broken.getFullPathName() }, 100, 100);
    // Preparing the output is what reads the file.
    view->playback.prepareToPlay (441, 44100.0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }, 5000));
    // The message names the file.
    EXPECT_TRUE (shown.back().message.contains ("broken.ogg")) << shown.back().message;
}

namespace
{
// Reads the whole file into memory, to compare with expected bytes.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

// What leaves the program stays: a live render dragged out or saved with the song is first
// written to the result folder under the song's name, as generate would, and that file is
// what is handed over, however the cache is pruned afterwards.
TEST_F (SongTest, ALiveRenderLeavesTheProgramAsAResultFileThatStays)
{
    // A live render handed out of the program is written first to a result file, and that file
    // stays when the cache is cleared.
    liveRendering = true;
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 480, 960, {}, 60 }, { 960, 1440, {}, 62 } }));
    type (*view, utf8 ("你好"));
    // Waits until the live render is up to date.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return liveUpToDate (*view); }, 3000));
    // The path of the render in the cache.
    const juce::File cached (view->wavHandler->wavPath);
    ASSERT_TRUE (cached.isAChildOf (home.file (".quillo/live")));

    juce::StringArray dragged;
    // Records the files offered to a drag instead of starting one.
    view->wavHandler->startExternalDrag = [&] (const juce::StringArray& files, juce::Component*) {
        dragged.addArray (files);
        return true;
    };

    // Two presses on the export area, each starting a drag.
    for (int drag = 0; drag < 2; ++drag)
        view->wavHandler->mouseDown (mouseEventOn (*view->wavHandler, { 5.0f, 5.0f }));

    // Both drags hand over the one result file, with the render's bytes.
    ASSERT_EQ (dragged.size(), 2);
    // Both drags offer the same file.
    EXPECT_EQ (dragged[0], dragged[1]);
    const juce::File result (dragged[0]);
    // A song with no name gets untitled_0.
    EXPECT_EQ (result, home.file ("Documents/quillo/untitled_0.wav"));
    // The result holds the render's bytes.
    EXPECT_TRUE (bytesOf (result) == generatedWav);
    // Only one WAV is written to the result folder, not one per drag.
    EXPECT_EQ (home.file ("Documents/quillo").findChildFiles (juce::File::findFiles, false, "*.wav").size(), 1);

    // The song file names it, and moving the WAV out of the cache is no change to the song.
    fileToChoose = home.file ("rizi.voxlet");
    // Saving writes the song file.
    view->songCommands->save();
    SongFile::Contents saved;
    ASSERT_EQ (SongFile::read (fileToChoose.loadFileAsString(), saved), "");
    // The song names the result file.
    EXPECT_EQ (saved.wavFile, result.getFullPathName());
    // Moving the WAV out of the cache does not count as a change.
    EXPECT_FALSE (view->songCommands->isModified());

    // The cache's files are gone; the result is not.
    home.file (".quillo/live").deleteRecursively();
    // The result survives the cache being deleted.
    EXPECT_TRUE (bytesOf (result) == generatedWav);
}

// A song saved while the player holds a live render names the result file it is written
// to, never the cache's.
TEST_F (SongTest, ASongSavedWithALiveRenderNamesAResultFile)
{
    liveRendering = true;
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 64 } }));
    type (*view, utf8 ("啊"));
    // Waits until the live render is up to date.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return liveUpToDate (*view); }, 3000));

    fileToChoose = home.file ("a.voxlet");
    // Saving with a live render in the player.
    view->songCommands->save();
    SongFile::Contents saved;
    ASSERT_EQ (SongFile::read (fileToChoose.loadFileAsString(), saved), "");
    // The saved path is the result folder's file.
    EXPECT_EQ (saved.wavFile, home.file ("Documents/quillo/untitled_0.wav").getFullPathName());
    // The file has the render's bytes.
    EXPECT_TRUE (bytesOf (juce::File (saved.wavFile)) == generatedWav);
}

// Generate on a song the player already holds, rendered live, writes that render as its
// result without asking the service again; and after a generate the live render leaves the
// unchanged song alone.
TEST_F (SongTest, AnUnchangedSongIsNeverRenderedTwice)
{
    liveRendering = true;
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 480, 960, {}, 60 }, { 960, 1440, {}, 62 } }));
    type (*view, utf8 ("你好"));
    // The number of create requests so far.
    const auto creates = [this] { return service.requestsTo ("/music/api/plugin/v1/vocal").size(); };
    const auto upToDate = [&] { return liveUpToDate (*view); };
    ASSERT_TRUE (pumpMessagesUntil (upToDate, 3000));
    // One render for the first state.
    ASSERT_EQ (creates(), 1u);

    view->generateButton->generateButton->triggerClick();
    // Generate moves the player's file into the result folder.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::File (view->wavHandler->wavPath).isAChildOf (home.file ("Documents/quillo")); }, 3000));
    // Same bytes: the live render is reused, not rendered again.
    EXPECT_TRUE (bytesOf (juce::File (view->wavHandler->wavPath)) == generatedWav);

    // An edit generated with live rendering off is rendered once; switched on again, the
    // live render leaves the generated song alone.
    view->switches->live.setToggleState (false, juce::sendNotificationSync);
    // An edit made with live rendering off.
    type (*view, utf8 ("你們"));
    generate (*view);
    // Two creates: the live render and this generate.
    ASSERT_EQ (creates(), 2u);
    const auto generated = view->wavHandler->wavPath;
    view->switches->live.setToggleState (true, juce::sendNotificationSync);
    // Three quiet periods with live rendering back on.
    pumpMessagesFor (3 * LiveRender::quietMs);
    EXPECT_EQ (creates(), 2u);
    // The player keeps the generated file.
    EXPECT_EQ (view->wavHandler->wavPath, generated);
    EXPECT_TRUE (shown.empty());
}

// A song ends at the bar after its last note unless it came with a length of its own, and
// the length is part of every undo step: undone, the song, its mark and its scroll range
// are as they were.
TEST_F (SongTest, TheLengthFollowsTheNotesThroughEveryUndo)
{
    auto view = open();
    view->newSong();
    const auto bar = 1920;

    // Eight notes, one per bar.
    juce::Array<vocalNote> eight;

    // Note i starts at bar i, lasts half a bar, and has pitch 60 + i.
    for (int i = 0; i < 8; ++i)
        eight.add ({ i * bar, i * bar + 960, {}, 60 + i });

    view->midiRegion->notePanel->setNotes (eight);
    type (*view, utf8 ("一二三四五六七八"));
    // settle() lets the pending updates land before the checks.
    view->settle();
    EXPECT_EQ (view->metadata.numberOfBars, 8) << "eight bars of notes make an eight-bar song";
    fileToChoose = home.file ("eight.voxlet");
    view->songCommands->save();
    // Saved, so unmodified.
    ASSERT_FALSE (view->songCommands->isModified());
    // The scroll limit before the copies.
    const auto scrollBefore = view->midiRegion->horizontalBar.getMaximumRangeLimit();

    // Select all, duplicate six times: each copy goes after the last.
    auto& panel = *view->midiRegion->notePanel;
    // Focus, so the panel takes the keys.
    panel.grabKeyboardFocus();
    // Ctrl+A selects all.
    ASSERT_TRUE (panel.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0), &panel));

    // Ctrl+D, six times.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (panel.keyPressed (juce::KeyPress ('d', juce::ModifierKeys::ctrlModifier, 0), &panel));

    pumpMessagesFor (20);
    view->settle();
    // 8 times 7 = 56 notes.
    EXPECT_EQ (view->document.notes().size(), 56u);
    // Worked example: the eight notes span 7.5 bars, and six copies each moved on by 7.5 bars end
    // at 52.5 bars, so in bar 53.
    EXPECT_EQ (view->metadata.numberOfBars, 53) << "the last copy ends in bar 53";
    EXPECT_GT (view->midiRegion->horizontalBar.getMaximumRangeLimit(), scrollBefore);

    // Six undos, one per duplicate.
    for (int i = 0; i < 6; ++i)
        view->document.undo();

    pumpMessagesFor (20);
    view->settle();
    EXPECT_EQ (view->metadata.numberOfBars, 8);
    // Back to the saved state, unmodified.
    EXPECT_FALSE (view->songCommands->isModified());
    // The scroll range returns exactly to what it was.
    EXPECT_EQ (view->midiRegion->horizontalBar.getMaximumRangeLimit(), scrollBefore);

    // A note drawn past the end grows the song; undone, the song is as long as before.
    drawAt (*view, 16 * bar + 100, 60);
    // The drawn note is in bar 17.
    view->settle();
    EXPECT_EQ (view->metadata.numberOfBars, 17);
    view->document.undo();
    pumpMessagesFor (20);
    view->settle();
    // Undone, the song is eight bars again.
    EXPECT_EQ (view->metadata.numberOfBars, 8);
    EXPECT_FALSE (view->songCommands->isModified());

    // A dropped or opened file's own length is kept however few its notes.
    home.file (".quillo/midi.json").deleteFile();
    // Reads the saved song.
    SongFile::Contents song;
    ASSERT_EQ (SongFile::read (fileToChoose.loadFileAsString(), song), "");
    // Gives it 30 bars, more than its notes need.
    song.score.metadata.numberOfBars = 30;
    fileToChoose.replaceWithText (SongFile::write (song));
    view->songCommands->openFile (fileToChoose);
    pumpMessagesFor (20);
    view->settle();
    // The file's own length is kept.
    EXPECT_EQ (view->metadata.numberOfBars, 30);
}

// A tempo typed before the first note is drawn is the song's tempo.
TEST_F (SongTest, ATempoTypedIntoTheEmptyRollIsKeptByTheFirstNote)
{
    // A tempo typed before any note is kept by the first note's song.
    auto view = open();
    ASSERT_EQ (view->state.get(), StateController::empty);
    // Tempo 90 while the roll is empty.
    enter (*view->trackMonitor->tempoController, "90");
    drawAt (*view, 0, 64);
    view->settle();
    ASSERT_EQ (view->state.get(), StateController::loaded);
    // The song's tempo is 90.
    EXPECT_EQ (view->tempoEditor.getTempoChanges(), listOf<tempoChange> ({ { 0, 90.0 } }));
    // Also in the metadata.
    EXPECT_EQ (view->metadata.tempoChanges, listOf<tempoChange> ({ { 0, 90.0 } }));
}

// A render never changes what is selected: a note moved with the keys stays selected when
// the live render of the move arrives, and the next key moves it again.
TEST_F (SongTest, ALiveRenderLeavesTheSelection)
{
    liveRendering = true;
    auto view = open();
    view->newSong();
    auto& panel = *view->midiRegion->notePanel;
    panel.setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    type (*view, utf8 ("你好"));
    const auto upToDate = [&] { return liveUpToDate (*view); };
    ASSERT_TRUE (pumpMessagesUntil (upToDate, 3000));

    // The id of the first note.
    const auto first = view->document.idsInOrder()[0];
    panel.selectOnly ({ first });
    const auto up = juce::KeyPress (juce::KeyPress::upKey);

    // Three presses of the up key.
    for (int press = 1; press <= 3; ++press)
    {
        // The number of renders in the cache before the press.
        const auto renders = view->liveRender->folder().getNumberOfChildFiles (juce::File::findFiles, "*.wav");
        ASSERT_TRUE (panel.keyPressed (up, &panel)) << press;
        // Waits for a new render file that matches the song.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return upToDate() && view->liveRender->folder().getNumberOfChildFiles (juce::File::findFiles, "*.wav") > renders; }, 3000)) << press;
        // Only the moved note is still selected.
        EXPECT_EQ (panel.selectedIds(), std::vector<int> { first }) << press;
        // Its pitch has risen by press.
        EXPECT_EQ (view->document.notes().at (first).pitch, 60 + press) << press;
    }

    // Generate locks the notes and gives the selection back when it ends.
    type (*view, utf8 ("你們"));
    generate (*view);
    // The selection is restored after generating.
    EXPECT_EQ (panel.selectedIds(), std::vector<int> { first });
}

// A stray click among the notes draws a note that takes no word: every later word stays
// on its note, and the lyrics field shows a gap where the note went. Deleting a note takes
// its word out. Each is one undo step with its note.
TEST_F (SongTest, ANoteDrawnOrDeletedAmongOthersLeavesTheOtherWordsOnTheirNotes)
{
    auto view = open();
    view->newSong();
    // Notes at 0, 960 and 1920, leaving gaps.
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 960, 1440, {}, 62 }, { 1920, 2400, {}, 64 } }));
    type (*view, utf8 ("天上星"));
    // Start:word for every note, including notes without a word.
    const auto words = [&] {
        juce::StringArray sung;
        for (const auto& note : view->document.notesWithWords (true))
            sung.add (juce::String (note.start) + ":" + note.word);
        return sung;
    };
    const auto before = words();

    // Drawn in the gap at 480.
    drawAt (*view, 480, 67);
    ASSERT_EQ (view->document.notes().size(), 4u);
    // A gap mark stands for the new note.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("天＿上星"));
    // The later words stay on their notes.
    EXPECT_EQ (words().joinIntoString ("|"), utf8 ("0:天|480:|960:上|1920:星"));

    // Undo removes the note and the gap mark.
    view->document.undo();
    pumpMessagesFor (20);
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("天上星"));
    EXPECT_EQ (words(), before);

    // The middle note selected and deleted with the key.
    auto& panel = *view->midiRegion->notePanel;
    // The middle note.
    panel.selectOnly ({ view->document.idsInOrder()[1] });
    ASSERT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &panel));
    pumpMessagesFor (20);
    // Deleting it removes its word too.
    EXPECT_EQ (view->lyricsEditor.getText(), utf8 ("天星"));
    EXPECT_EQ (words().joinIntoString ("|"), utf8 ("0:天|1920:星"));
}

// Closed in the middle of a generation, the program takes up the service's finished render
// at the next start when the song is the one it renders; when the song changed before the
// window closed, it says that render was lost.
TEST_F (SongTest, AGenerationCutShortByClosingIsTakenUpAtTheNextStart)
{
    // The number of create requests so far.
    const auto creates = [this] { return service.requestsTo ("/music/api/plugin/v1/vocal").size(); };
    // The create request is accepted and the job keeps running, so it never completes.
    const auto pending = [this] (const std::string& uid) {
        service.answer ("POST", "/music/api/plugin/v1/vocal", { 201, R"({"uid": ")" + uid + R"(", "status": "pending"})" });
        service.answer ("GET", "/music/api/plugin/v1/vocal/" + uid, { 200, R"({"uid": ")" + uid + R"(", "status": "running"})" });
    };

    pending ("j1");
    auto view = open();
    view->newSong();
    view->midiRegion->notePanel->setNotes (listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    type (*view, utf8 ("你好"));
    view->generateButton->generateButton->triggerClick();
    // Waits for the first poll of j1.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! service.requestsTo ("/music/api/plugin/v1/vocal/j1").empty(); }, 3000));
    // Closes during the generation.
    view.reset();

    // The service finished it while the program was closed.
    answerGenerations();
    // Opening again takes up the job.
    view = open();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view->wavHandler->wavReady && ! view->wavHandler->isGenerating(); }, 5000));
    EXPECT_FALSE (view->wavHandler->isOutOfDate());
    EXPECT_TRUE (juce::File (view->wavHandler->wavPath).isAChildOf (home.file ("Documents/quillo")));
    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);
    // Not sent again.
    EXPECT_EQ (creates(), 1u) << "the song was sent again";
    EXPECT_TRUE (shown.empty());

    // Cut short again, with the words changed while it ran: the render is of another song.
    pending ("j2");
    // Changes the words, then generates.
    type (*view, utf8 ("你們"));
    view->generateButton->generateButton->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! service.requestsTo ("/music/api/plugin/v1/vocal/j2").empty(); }, 3000));
    // Changes the words after the request is sent.
    type (*view, utf8 ("我們"));
    view.reset();

    view = open();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shown.empty(); }, 3000));
    // The message says the render was not kept.
    EXPECT_TRUE (shown[0].message.contains (utf8 ("沒有保留"))) << shown[0].message;
    EXPECT_FALSE (view->wavHandler->isGenerating());
    EXPECT_FALSE (view->midiRegion->notePanel->noteBox.busy);

    // Said once: the next start says nothing.
    shown.clear();
    // Opens once more.
    view.reset();
    view = open();
    pumpMessagesFor (200);
    // The message is shown only once.
    EXPECT_TRUE (shown.empty());
}
