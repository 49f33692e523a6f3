#pragma once

#include "audio/WavPlayer.h"
#include "BasePanel.h"
#include "ExpressionArea.h"
#include "model/StateController.h"
#include "NotePanel.h"
#include "PitchLine.h"
#include "RollPanel.h"
#include "TimeLinePanel.h"
#include "track/TempoEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The piano-roll area: background, note surface, ruler, scroll bar and play head, over
// the view they share. Scrolls, zooms, follows playback, places the play head and hands
// dropped files on.
class MidiRegion : public BasePanel
    , public juce::ChangeBroadcaster
    , public juce::FileDragAndDropTarget
    , public juce::ScrollBar::Listener
    , public juce::Timer
{
public:
    static constexpr juce::uint32 playheadColour = 0xd9ffffff;

    // Rows the keys move per unit of wheel delta: 3.5 for a notch (a delta of 0.2).
    static constexpr float rowsPerWheelDelta = 17.5f;
    // A notch sideways (or with Shift) moves time a beat, at any zoom.
    static constexpr double beatsPerWheelDelta = 256.0 / 50.0;

    MidiRegion (RollView& view, SongDocument& document, StateController& state, WavPlayer& player, TempoEditor& tempoEditor);
    ~MidiRegion() override;

    std::function<void()> onNotesChanged;
    std::function<void (int, const BarsData&)> onPlayPosition;
    std::function<void (vocalMetadata)> onScoreChanged;

    // Files dropped on the roll.
    std::function<void (const juce::StringArray&)> onFilesDropped;

    // Drawing on a roll with no score: the owner starts a new song, and answers whether
    // there is one to draw on now.
    std::function<bool()> onNeedSong;

    // A new score length and, when notes are given, a new note set; the view goes back to tick 0.
    void showScore (int total, const juce::Array<vocalNote>& notes, const std::vector<int>& ids = {});
    void applyZoom();

    // Zooms time by a factor within the zoom's range, keeping the tick at `anchorX`
    // (pixels from the left) where it is.
    void zoomBy (double factor, double anchorX);

    // The zoom changed here (keys, the wheel): the zoom slider follows.
    std::function<void()> onZoomed;

    // Where the play head is drawn, in pixels from the left.
    double xOfPlayhead() const;
    void setPlayPosition (int tick);
    void setPlayPositionAtX (double x);
    void centreOnPlayhead();

    // Scrolls so the tick is in the middle of the view, within the score.
    void centreOn (int tick);
    bool canGenerate();

    // The score's bars changed: the scroll range follows, the view stays where it is.
    void setScoreEnd();

    // Where scrolling ends: the end of the score's last bar and one bar more.
    double scrollEnd() const;

    // Scrolls the keys so the notes' pitches are in the middle.
    void centreKeysOn (const juce::Array<vocalNote>& notes);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void timerCallback() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    // The tick the play head shows: the playing (or paused) position, else where it was put.
    int displayTick() const;

    juce::ScrollBar horizontalBar { false };
    juce::DrawableRectangle playhead;
    std::unique_ptr<NotePanel> notePanel;
    std::unique_ptr<TimeLinePanel> timeLine;
    std::unique_ptr<RollPanel> rollPanel;
    std::unique_ptr<ExpressionArea> expressionArea;
    std::unique_ptr<PitchLine> pitchLine;

    // The lanes' height under the roll; the view stays where it is.
    int expressionHeight = ExpressionArea::defaultHeight;
    void setExpressionHeight (int height);

    // Where the rows end: above the lanes.
    int rowsHeight() const;

private:
    void setVisibleRange (double start, double end);
    void layOutPanels();
    void showPlayhead (int tick);
    void afterScroll();

    SongDocument& document;
    StateController& state;
    WavPlayer& player;
    TempoEditor& tempoEditor;

    // Wheel movement of the keys not yet a whole row.
    float pendingRows = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRegion)
};
