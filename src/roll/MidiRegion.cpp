/*
 * Builds the roll's layered panels over one shared RollView and keeps the scroll bar, the visible
 * tick range and the play head consistent with one another. Every scroll, zoom or jump goes
 * through setVisibleRange and then afterScroll, which redraws the play head and lays out the
 * notes. During playback a 33 ms timer recentres the view, and manual horizontal scrolling is
 * ignored. showScore must run after a score loads, because it sets the zoom, the scroll limits and
 * starts that timer.
 */
#include "MidiRegion.h"

#include "Keyboard.h"
#include "score/LyricRules.h"

MidiRegion::MidiRegion (RollView& v, SongDocument& d, StateController& st, WavPlayer& p, TempoEditor& t)
    : BasePanel (v)
    , document (d)
    , state (st)
    , player (p)
    , tempoEditor (t)
{
    rollPanel = std::make_unique<RollPanel> (v, st);
    addAndMakeVisible (*rollPanel);

    notePanel = std::make_unique<NotePanel> (v, document);
    // Note edits redraw the lanes and the pitch line, which draw from the same document, and then
    // tell the owner.
    notePanel->onNotesChanged = [this] {
        expressionArea->repaint();
        pitchLine->repaint();

        if (onNotesChanged)
            onNotesChanged();
    };
    notePanel->onClickAt = [this] (double x) { setPlayPositionAtX (x); };
    // With no owner handler set, drawing on an empty roll never gets a song.
    notePanel->onEmptyScore = [this] { return onNeedSong != nullptr && onNeedSong(); };
    notePanel->playheadTick = [this] { return displayTick(); };
    addAndMakeVisible (*notePanel);

    pitchLine = std::make_unique<PitchLine> (v, document);
    addAndMakeVisible (*pitchLine);

    expressionArea = std::make_unique<ExpressionArea> (v, document);
    addAndMakeVisible (*expressionArea);

    timeLine = std::make_unique<TimeLinePanel> (v, st);
    timeLine->onClick = [this] (double x) { setPlayPositionAtX (x); };
    addAndMakeVisible (*timeLine);

    addAndMakeVisible (horizontalBar);
    // These limits are only a starting value; showScore and setScoreEnd replace them with
    // scrollEnd.
    horizontalBar.setRangeLimits (0.0, 60.0);
    horizontalBar.setAutoHide (true);
    horizontalBar.addListener (this);

    playhead.setFill (juce::Colour (playheadColour));
    // The play head passes clicks through to the notes and ruler beneath it.
    playhead.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (playhead);
}

MidiRegion::~MidiRegion()
{
    // The timer is stopped first so timerCallback cannot fire into panels that are being
    // destroyed.
    stopTimer();
    horizontalBar.removeListener (this);
}

void MidiRegion::resized()
{
    // The bar is at most 14 px tall; on a region only 10 px high it takes all 10.
    const auto barHeight = juce::jmin (getHeight(), 14);
    horizontalBar.setBounds (0, getHeight() - barHeight, getWidth(), barHeight);
    // The bar's height is stored in the view because rowsHeight and layOutPanels read it from
    // there.
    view.scrollBarHeight = barHeight;
    // Passing no notes keeps the current note set but resets zoom, scroll range and the view to
    // tick 0.
    showScore (document.length, {});

    // A new size leaves no note selected (the notes themselves stay, with their history).
    for (auto& note : notePanel->noteBox.notes)
        if (note->state == MidiNote::selected)
            note->state = MidiNote::normal;

    layOutPanels();
}

void MidiRegion::setExpressionHeight (int height)
{
    expressionHeight = height;
    layOutPanels();
    notePanel->updateLayout();
    repaint();
}

void MidiRegion::layOutPanels()
{
    // The background's rows end above the scroll bar's height, as they did over it.
    rollPanel->setBounds (0, 0, getWidth(), rowsHeight() + view.scrollBarHeight);
    notePanel->setBounds (0, 0, getWidth(), rowsHeight());
    pitchLine->setBounds (notePanel->getBounds());
    // The lanes fill the space from the bottom of the rows to the top of the scroll bar.
    expressionArea->setBounds (0, rowsHeight(), getWidth(), getHeight() - horizontalBar.getHeight() - rowsHeight());
    // The ruler is a fixed 15 px strip laid over the top of the rows.
    timeLine->setBounds (0, 0, getWidth(), 15);
}

// For example, a height of 500, a bar of 14 and lanes of 120 leave 366 px of rows. The value never
// goes below 0.
int MidiRegion::rowsHeight() const { return juce::jmax (0, getHeight() - view.scrollBarHeight - expressionHeight); }

int MidiRegion::displayTick() const
{
    // A non-zero paused position counts as paused, so the play head stays on the transport's
    // position rather than the placed tick. Seconds are turned into ticks through the tempo map.
    if (player.transportSource.isPlaying() || player.pausedPosition != 0.0)
        return tempoEditor.tickAtSeconds (player.transportSource.getCurrentPosition(), score.ticksPerBeat);

    return view.playheadTick;
}

void MidiRegion::showPlayhead (int tick)
{
    // For example, tick 960 with the view starting at 480 and 0.1 px per tick gives x = 48.
    const auto x = (float) ((tick - horizontalBar.getCurrentRangeStart()) * pixelsPerTick);
    const auto height = (float) (getHeight() - horizontalBar.getHeight());

    playhead.setVisible (true);
    // The three corners are top-left, top-right and bottom-left, which make a vertical bar 1.5 px
    // wide.
    playhead.setRectangle (juce::Parallelogram<float> ({ x, 0.0f }, { x + 1.5f, 0.0f }, { x, height }));

    if (onPlayPosition)
        onPlayPosition (tick, positionAt (tick));
}

void MidiRegion::setVisibleRange (double start, double end)
{
    view.visibleStart = start;
    view.visibleEnd = end;
    // The view is set before the bar, so the scrollBarMoved call this triggers finds its own start
    // already stored and returns.
    horizontalBar.setCurrentRange (view.visibleStart, view.visibleEnd - view.visibleStart);
}

void MidiRegion::afterScroll()
{
    showPlayhead (displayTick());
    notePanel->updateLayout();
    repaint();
}

void MidiRegion::showScore (int total, const juce::Array<vocalNote>& notes, const std::vector<int>& ids)
{
    applyZoom();
    document.length = total;

    // An empty array leaves the existing notes in place.
    if (! notes.isEmpty())
        notePanel->setNotes (notes, ids);

    horizontalBar.setRangeLimits (0.0, scrollEnd());
    setVisibleRange (0.0, juce::jmax (getWidth() / pixelsPerTick, 0.0));
    afterScroll();
    notePanel->setVisible (true);

    // Keeps the position field's bar table in step with the score.
    if (onScoreChanged)
        onScoreChanged (score);

    sendChangeMessage();
    // The timer fires about 30 times a second; it only recentres while the transport plays.
    startTimer (33);
}

double MidiRegion::scrollEnd() const
{
    // Takes the larger of the document length and the end of numberOfBars + 1 bars. The bar end is
    // skipped while there is no beat length or no bars.
    auto end = (double) juce::jmax (document.length, 0);

    if (score.ticksPerBeat > 0 && score.numberOfBars > 0)
        end = juce::jmax (end, (double) endOfBars (score.ticksPerBeat, score.timeSignatureChanges, score.numberOfBars + 1));

    return end;
}

void MidiRegion::setScoreEnd()
{
    horizontalBar.setRangeLimits (0.0, scrollEnd());
    const auto length = view.visibleEnd - view.visibleStart;
    // This keeps the view's length and shifts its start back inside the new limits. For example,
    // with a scroll end of 10000, a length of 3000 and a start of 8000, the new start is 7000.
    const auto start = juce::jlimit (0.0, juce::jmax (scrollEnd() - length, 0.0), view.visibleStart);
    setVisibleRange (start, start + length);
    afterScroll();
}

void MidiRegion::centreKeysOn (const juce::Array<vocalNote>& notes)
{
    if (notes.isEmpty())
        return;

    // These values start at opposite extremes, so the first note sets both.
    auto lowest = 127, highest = 0;

    for (const auto& note : notes)
    {
        lowest = juce::jmin (lowest, note.pitch);
        highest = juce::jmax (highest, note.pitch);
    }

    // Each row is 7/12 of a key width tall. For example, a height of 420 with a key width of 24
    // gives 30 rows; notes spanning 60 to 72 then put key 51 at the bottom.
    const auto rows = juce::jmax (1, (int) (keyboard.getHeight() / (keyboard.getKeyWidth() * 7.0f / 12.0f)));
    keyboard.setLowestVisibleKey (juce::jlimit (0, 127, (lowest + highest) / 2 - rows / 2));
}

void MidiRegion::zoomBy (double factor, double anchorX)
{
    const auto value = juce::jlimit (RollView::minZoom, RollView::maxZoom, view.zoom * factor);

    // An unchanged zoom, or a pixel scale of zero that would divide by zero below, leaves the view
    // as it is.
    if (value == view.zoom || pixelsPerTick <= 0.0)
        return;

    // The tick under the anchor stays under it, unless the score's ends stop the view.
    const auto anchorTick = view.visibleStart + anchorX / pixelsPerTick;
    view.zoom = value;
    pixelsPerTick = view.pixelsPerTickOf (value);

    const auto length = getWidth() / pixelsPerTick;
    // For example, an anchor of 200 px at 0.1 px per tick with the view at 1000 pins tick 3000.
    // Zooming to 0.2 px per tick puts the start at 2000, which is then clamped to the score.
    const auto start = juce::jlimit (0.0, juce::jmax (scrollEnd() - length, 0.0), anchorTick - anchorX / pixelsPerTick);
    setVisibleRange (start, start + length);
    afterScroll();
    rollPanel->repaint();
    timeLine->repaint();

    if (onZoomed)
        onZoomed();
}

double MidiRegion::xOfPlayhead() const { return (displayTick() - view.visibleStart) * pixelsPerTick; }

void MidiRegion::applyZoom()
{
    const auto z = view.pixelsPerTickOf (view.zoom);
    pixelsPerTick = z;

    // With a score loaded, zooming keeps the middle of the bar's current range in place; jmax
    // stops the end from falling before the start.
    if (document.length >= 1)
    {
        const auto middle = (horizontalBar.getCurrentRangeStart() + horizontalBar.getCurrentRange().getEnd()) / 2.0;
        const auto half = getWidth() / z / 2.0;
        setVisibleRange (middle - half, juce::jmax (middle + half, middle - half));
    }

    afterScroll();
    rollPanel->repaint();
    timeLine->repaint();
}

void MidiRegion::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Ctrl zooms time around the pointer: a notch (a delta of about 0.2) is a fifth more.
    if (e.mods.isCtrlDown())
    {
        const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;

        if (delta != 0.0f)
            zoomBy (std::pow (1.2, (double) delta / 0.2 * (wheel.isReversed ? -1.0 : 1.0)), (double) e.getEventRelativeTo (this).position.x);

        return;
    }

    // Shift turns the wheel to time, as in every editor.
    const auto deltaX = e.mods.isShiftDown() && wheel.deltaX == 0.0f ? wheel.deltaY : wheel.deltaX;
    const auto deltaY = e.mods.isShiftDown() ? 0.0f : wheel.deltaY;

    // A wheel notch (a delta of about 0.2 here) moves the keys three or four rows; a
    // trackpad's small deltas add up to rows.
    pendingRows += deltaY * rowsPerWheelDelta;
    // Casting truncates toward zero and the remainder is kept with its sign. For example, 3.5
    // pending rows move 3 and keep 0.5; -3.5 move -3 and keep -0.5.
    const auto rows = (int) pendingRows;
    pendingRows -= (float) rows;
    const auto lowest = keyboard.getLowestVisibleKey();
    const auto moved = juce::jlimit (0, 127, lowest + rows);

    if (moved != lowest)
        keyboard.setLowestVisibleKey (moved);

    // While the transport plays the timer owns the view, so sideways wheel motion is dropped. With
    // 480 ticks per beat, a delta of 0.2 moves 0.2 × 5.12 × 480 ≈ 492 ticks back.
    if (! player.transportSource.isPlaying() && deltaX != 0.0f)
    {
        const auto length = view.visibleEnd - view.visibleStart;
        const auto beat = (double) juce::jmax (1, score.ticksPerBeat);
        const auto start = juce::jlimit (0.0, juce::jmax (scrollEnd() - length, 0.0), view.visibleStart - deltaX * beatsPerWheelDelta * beat);
        setVisibleRange (start, start + length);
        afterScroll();
        sendChangeMessage();
    }

    notePanel->updateLayout();
}

void MidiRegion::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // During playback the timer positions the view, so dragging the bar has no effect.
    if (bar != &horizontalBar || player.transportSource.isPlaying())
        return;

    // Ours too: the bar reports the ranges we set.
    if (newRangeStart == view.visibleStart)
        return;

    const auto length = view.visibleEnd - view.visibleStart;
    setVisibleRange (newRangeStart, newRangeStart + length);
    afterScroll();
}

void MidiRegion::centreOn (int tick)
{
    const auto length = view.visibleEnd - view.visibleStart;
    // The view keeps its length; the start is clamped to 0 and then to scrollEnd - length.
    auto start = tick - length / 2.0;

    if (start < 0.0)
        start = 0.0;
    else if (scrollEnd() - length < start)
        start = juce::jmax (0.0, scrollEnd() - length);

    setVisibleRange (start, start + length);
    afterScroll();
}

void MidiRegion::timerCallback()
{
    // Outside playback the view stays wherever the user left it.
    if (player.transportSource.isPlaying())
        centreOn (displayTick());
}

void MidiRegion::centreOnPlayhead() { centreOn (view.playheadTick); }

void MidiRegion::setPlayPosition (int tick)
{
    // The player is moved in seconds from the tempo map before the play head is drawn, so a paused
    // display reads the new position.
    player.moveTo (tempoEditor.secondsAtTick (tick, score.ticksPerBeat));
    view.playheadTick = tick;
    showPlayhead (displayTick());
    repaint();
}

// A click jumps to the start of the grid cell under it.
void MidiRegion::setPlayPositionAtX (double x) { setPlayPosition (gridCell (tickAtX (x), view.division()).start); }

bool MidiRegion::canGenerate()
{
    // A note with a reading and no word is sung by its reading.
    const auto& notes = notePanel->noteBox.notes;
    const auto sung = ! notePanel->noteBox.notesWithWords().isEmpty()
                      || std::any_of (notes.begin(), notes.end(), [this] (const auto& note) { return notePanel->chosenReading (note->id).isNotEmpty(); });

    // Generation needs at least one sung note, no work already under way on the note box, and
    // lyrics that pass the character check.
    return sung && ! notePanel->noteBox.busy && ! containsInvalidLyricsChar (document.lyrics());
}

// Any file is accepted here; onFilesDropped decides what to do with it.
bool MidiRegion::isInterestedInFileDrag (const juce::StringArray&) { return true; }

void MidiRegion::filesDropped (const juce::StringArray& files, int, int)
{
    if (onFilesDropped)
        onFilesDropped (files);
}
