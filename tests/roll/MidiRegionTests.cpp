#include "roll/Keyboard.h"
#include "roll/MidiRegion.h"
#include "support/Capture.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ScoreComparisons.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"
#include "support/Utf8.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
struct MidiRegionTest : public testing::Test
{
    MidiRegionTest()
    {
        score.ticksPerBeat = 480;
        score.numberOfBars = 16;
        score.tempoChanges = listOf<tempoChange> ({ { 0, 120.0 } });
        score.timeSignatureChanges = listOf<timeSignatureChange> ({ { 0, 4, 4 } });
        keyboard.setSize (70, 450);
        region.setSize (1000, 450);
    }

    ~MidiRegionTest() override { player.transportSource.releaseResources(); }

    void loadAudio (double seconds)
    {
        player.transportSource.prepareToPlay (441, 44100.0);
        player.setReader (TestWav::reader (TestWav::sine (seconds)));
    }

    void playFor (double seconds)
    {
        for (int pulled = 0; pulled < (int) (seconds * 44100.0); pulled += 441)
        {
            juce::AudioBuffer<float> buffer (2, 441);
            juce::AudioSourceChannelInfo info (&buffer, 0, 441);
            player.transportSource.getNextAudioBlock (info);
        }
    }

    void wheel (float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        region.mouseWheelMove (mouseEventOn (region, { 500.0f, 200.0f }), details);
    }

    StateController state;
    Keyboard keyboard;
    WavPlayer player;
    vocalMetadata score;
    TempoEditor tempoEditor;
    RollView view { score, keyboard };
    SongDocument document;
    MidiRegion region { view, document, state, player, tempoEditor };
};
} // namespace

TEST_F (MidiRegionTest, ANewScoreShowsTheStart)
{
    region.showScore (30720, listOf<vocalNote> ({ { 0, 480, {}, 60 } }));

    EXPECT_EQ (view.visibleStart, 0.0);
    EXPECT_EQ (view.visibleEnd, 5000.0);
    EXPECT_EQ (region.horizontalBar.getCurrentRange(), juce::Range<double> (0.0, 5000.0));
    EXPECT_TRUE (region.horizontalBar.isVisible());
    EXPECT_EQ (region.notePanel->noteBox.notes.size(), 1u);
    EXPECT_TRUE (region.notePanel->isVisible());

    // The scroll range is the score's bars and one bar more: sixteen bars scroll, one
    // bar (and its room) fits.
    EXPECT_EQ (region.horizontalBar.getMaximumRangeLimit(), 17 * 1920.0);
    score.numberOfBars = 1;
    region.showScore (1800, {});
    EXPECT_FALSE (region.horizontalBar.isVisible()); // everything fits
}

// The last note of a song can always be scrolled to and seen whole.
TEST_F (MidiRegionTest, TheScrollRangeReachesPastTheLastNote)
{
    score.numberOfBars = 4;
    const auto notes = listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 7200, 7680, {}, 62 } });
    region.showScore (7320, notes); // the converter's end: the last sixteenth of the last bar

    for (int i = 0; i < 20; ++i)
        wheel (-1.0f, 0.0f);

    EXPECT_GE (view.visibleEnd, 7680.0 + 480.0);
    const auto& last = *region.notePanel->noteBox.notes.back();
    EXPECT_GE (last.getX(), 0);
    EXPECT_LE (last.getRight(), region.notePanel->getWidth());
}

// A beat is as wide at 96 and at 960 ticks a beat as at 480: 96 pixels at the first zoom.
TEST_F (MidiRegionTest, ABeatIsAsWideWhateverTheTicksPerBeat)
{
    for (const auto ticksPerBeat : { 96, 480, 960 })
    {
        score.ticksPerBeat = ticksPerBeat;
        region.showScore (ticksPerBeat * 64, listOf<vocalNote> ({ { ticksPerBeat, 2 * ticksPerBeat, {}, 60 } }));
        const auto& note = *region.notePanel->noteBox.notes.front();
        EXPECT_NEAR (note.getWidth(), 96, 1) << ticksPerBeat;
        EXPECT_NEAR (region.xAtTick (4 * ticksPerBeat), 4 * 96.0, 1.0) << ticksPerBeat;
    }
}

TEST_F (MidiRegionTest, PanelsAreLaidOutInLayers)
{
    EXPECT_EQ (region.horizontalBar.getBounds(), juce::Rectangle<int> (0, 436, 1000, 14));
    // The lanes sit between the rows and the scroll bar; the rows end above them.
    EXPECT_EQ (region.expressionArea->getBounds(), juce::Rectangle<int> (0, 316, 1000, 120));
    EXPECT_EQ (region.rollPanel->getBounds(), juce::Rectangle<int> (0, 0, 1000, 330));
    EXPECT_EQ (region.notePanel->getBounds(), juce::Rectangle<int> (0, 0, 1000, 316));
    EXPECT_EQ (region.pitchLine->getBounds(), region.notePanel->getBounds());
    EXPECT_EQ (region.timeLine->getBounds(), juce::Rectangle<int> (0, 0, 1000, 15));
    EXPECT_EQ (region.getIndexOfChildComponent (&region.playhead), region.getNumChildComponents() - 1);
}

// A notch of a mouse wheel (a delta of 50/256 on Linux) moves the keys three or four rows;
// with Shift, or sideways, the wheel scrolls time.
TEST_F (MidiRegionTest, AWheelNotchMovesTheKeysAFewRowsAndShiftScrollsTime)
{
    constexpr float notch = 50.0f / 256.0f;
    ASSERT_EQ (keyboard.getLowestVisibleKey(), 48);
    wheel (0.0f, notch);
    EXPECT_GE (keyboard.getLowestVisibleKey(), 51);
    EXPECT_LE (keyboard.getLowestVisibleKey(), 52);
    wheel (0.0f, notch);
    EXPECT_NEAR (keyboard.getLowestVisibleKey(), 55, 1); // two notches: six or seven rows

    for (int i = 0; i < 60; ++i)
        wheel (0.0f, -notch);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 0);

    for (int i = 0; i < 60; ++i)
        wheel (0.0f, notch);
    EXPECT_LE (keyboard.getLowestVisibleKey(), 127);
    EXPECT_GT (keyboard.getLowestVisibleKey(), 90);

    region.showScore (30720, {});
    const auto keys = keyboard.getLowestVisibleKey();
    juce::MouseWheelDetails details { 0.0f, -notch, false, false, false };
    region.mouseWheelMove (mouseEventOn (region, { 500.0f, 200.0f }, { 500.0f, 200.0f }, juce::ModifierKeys::shiftModifier), details);
    EXPECT_NEAR (view.visibleStart, 480.0, 1.0);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), keys);
}

// A notch sideways is a beat whatever the zoom, within the score.
TEST_F (MidiRegionTest, TheWheelScrollsABeatPerNotchWithinTheScore)
{
    constexpr float notch = 50.0f / 256.0f;
    score.numberOfBars = 3; // with a bar of room: 7680 ticks, less than the 8000 given
    region.showScore (8000, {});

    wheel (-notch, 0.0f);
    EXPECT_NEAR (view.visibleStart, 480.0, 1.0);
    wheel (-2 * notch, 0.0f);
    EXPECT_NEAR (view.visibleStart, 1440.0, 1.0);

    for (int i = 0; i < 5; ++i)
        wheel (-notch, 0.0f);
    EXPECT_EQ (view.visibleStart, 3000.0); // total minus the visible length
    EXPECT_EQ (view.visibleEnd, 8000.0);

    for (int i = 0; i < 8; ++i)
        wheel (notch, 0.0f);
    EXPECT_EQ (view.visibleStart, 0.0);
}

TEST_F (MidiRegionTest, WhilePlayingTheViewFollowsThePlayHead)
{
    region.showScore (48000, {});
    loadAudio (30.0);
    player.transportSource.start();
    playFor (10.0); // tick 9600 at 120 bpm

    wheel (-1.0f, 0.0f);
    EXPECT_EQ (view.visibleStart, 0.0); // ignored while playing

    region.timerCallback();
    EXPECT_NEAR (view.visibleStart, 9600.0 - 2500.0, 25.0);
    EXPECT_NEAR (region.displayTick(), 9600, 25);

    // Near the start the view stays at 0.
    player.transportSource.setPosition (1.0);
    region.timerCallback();
    EXPECT_EQ (view.visibleStart, 0.0);
}

TEST_F (MidiRegionTest, ARulerClickPutsThePlayHeadOnTheCellStart)
{
    region.showScore (30720, {});
    loadAudio (10.0);
    std::vector<int> shown;
    region.onPlayPosition = [&] (int tick, const BarsData& position) {
        shown.push_back (tick);
        EXPECT_EQ (position.bar, region.barNumberAt (tick));
    };

    region.timeLine->mouseUp (mouseEventOn (*region.timeLine, { 300.0f, 7.0f }));

    EXPECT_EQ (view.playheadTick, 1440);
    ASSERT_FALSE (shown.empty());
    EXPECT_EQ (shown.back(), 1440);
    EXPECT_DOUBLE_EQ (player.startPosition, 1.5);
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 1.5, 1e-6);
    EXPECT_NEAR (region.playhead.getBounds().getX(), 288, 1); // 1440 ticks at 0.2
}

TEST_F (MidiRegionTest, ResizingRebuildsTheNotesUnselected)
{
    region.showScore (30720, listOf<vocalNote> ({ { 0, 480, {}, 60 }, { 480, 960, {}, 62 } }));
    region.notePanel->noteBox.selectInRange (0, 1000, 0, 127);
    region.notePanel->selectedArea->startTick = 0;
    region.notePanel->selectedArea->endTick = 960;
    wheel (-1.0f, 0.0f);

    region.setSize (1200, 450);

    EXPECT_EQ (view.visibleStart, 0.0);
    ASSERT_EQ (region.notePanel->noteBox.notes.size(), 2u);
    for (const auto& note : region.notePanel->noteBox.notes)
        EXPECT_EQ (note->state, MidiNote::normal);
    EXPECT_EQ (region.notePanel->selectedArea->endTick, 960);
}

TEST_F (MidiRegionTest, ZoomKeepsTheMiddleOfTheView)
{
    region.showScore (30720, listOf<vocalNote> ({ { 4800, 5280, {}, 60 } }));
    region.horizontalBar.setCurrentRangeStart (1000.0); // 1000..6000, middle 3500
    region.horizontalBar.handleUpdateNowIfNeeded();

    view.zoom = 0.4;
    region.applyZoom();

    EXPECT_DOUBLE_EQ (view.visibleStart, 3500.0 - 1250.0);
    EXPECT_DOUBLE_EQ (view.visibleEnd, 3500.0 + 1250.0);
    EXPECT_EQ (region.notePanel->noteBox.notes[0]->pixelsPerTick, 0.4);
    EXPECT_EQ (region.notePanel->noteBox.notes[0]->getX(), juce::roundToInt ((4800 - 2250) * 0.4));
}

TEST_F (MidiRegionTest, GenerationNeedsWordsValidLyricsAndNoJobRunning)
{
    region.showScore (30720, listOf<vocalNote> ({ { 0, 480, {}, 60 } }));
    EXPECT_FALSE (region.canGenerate());

    document.setLyrics (utf8 ("啊"));
    EXPECT_TRUE (region.canGenerate());

    document.setLyrics (utf8 ("啊 a"));
    EXPECT_FALSE (region.canGenerate());

    document.setLyrics (utf8 ("啊"));
    region.notePanel->noteBox.busy = true;
    EXPECT_FALSE (region.canGenerate());
}

TEST_F (MidiRegionTest, ARulerClickWithoutAScoreKeepsThePlayerAtTheStart)
{
    score = vocalMetadata {};
    score.ticksPerBeat = 0;
    loadAudio (2.0);

    region.timeLine->mouseUp (mouseEventOn (*region.timeLine, { 300.0f, 7.0f }));

    EXPECT_TRUE (std::isfinite (player.startPosition));
    EXPECT_TRUE (std::isfinite (player.transportSource.getCurrentPosition()));
    EXPECT_DOUBLE_EQ (player.startPosition, 0.0);
}

// The line the voice will sing is drawn over the notes: at each note's row while it holds,
// between the rows across a glide, and bent where the pitch curve is drawn.
TEST_F (MidiRegionTest, ThePitchLineFollowsTheNotesAndTheDrawnBend)
{
    region.showScore (7680, listOf<vocalNote> ({ { 0, 960, {}, 60 }, { 960, 1920, {}, 64 } }));
    auto& line = *region.pitchLine;

    // Held: on the note's row; past the glide, on the next one's.
    EXPECT_NEAR (*line.pitchAt (480), 60.0, 0.1);
    EXPECT_NEAR (*line.pitchAt (1440), 64.0, 0.45); // the voice's own vibrato
    EXPECT_FALSE (line.pitchAt (3000).has_value());

    // Painted where the notes are, not elsewhere.
    juce::Image image (juce::Image::ARGB, line.getWidth(), line.getHeight(), true);
    {
        juce::Graphics g (image);
        line.paintEntireComponent (g, true);
    }
    const auto drawnAt = [&] (int tick) {
        const auto x = (int) line.xAtTick (tick);
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 100)
                return std::optional<float> ((float) y);
        return std::optional<float>();
    };
    ASSERT_TRUE (drawnAt (480).has_value());
    EXPECT_NEAR (*drawnAt (480), line.yOfPitch (60.0), 2.0f);
    EXPECT_FALSE (drawnAt (3000).has_value());

    // +200 cents drawn over the first note's second half raise the line there by as much.
    const auto unbent = *line.pitchAt (700);
    document.curves.pitch = juce::Array<curvePoint> { curvePoint { 480, 0.0 }, curvePoint { 500, 200.0 }, curvePoint { 900, 200.0 }, curvePoint { 920, 0.0 } };
    EXPECT_NEAR (*line.pitchAt (700) - unbent, 2.0, 0.001);
    EXPECT_NEAR (*line.pitchAt (240), 60.0, 0.1);
}
