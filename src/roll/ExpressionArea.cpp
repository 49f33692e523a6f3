/*
 * Draws and edits the lanes below the roll. A tab picks one of the song's expression curves or the
 * notes' vibrato depth; x follows the roll's ticks, and y maps the lane's value range with a
 * 2-pixel margin. A press chooses the stroke kind and starts collecting points, and drags add to
 * them. Release turns them into one edit passed up through onCurveDrawn or onNotesDrawn. Paint
 * previews a stroke under way through the same curveAfter and vibratoChanges that build the edit,
 * and a press on the top strip drags the area's height instead.
 */
#include "ExpressionArea.h"

#include "document/CurveEdit.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff15181c, flatLineColour = 0x40ffffff, curveColour = 0xffffb347, noteColour = 0x30ffffff, vibratoColour = 0xff7fd4ff;

// The curves in tab order; the vibrato tab has none.
const expressionCurves::Lane* laneOf (ExpressionArea::Tab tab)
{
    // The Tab enum puts vibrato second, so tab values cannot index the lane list directly; this
    // switch maps each curve tab to its lane.
    const auto& lanes = expressionCurves::lanes();

    switch (tab)
    {
        case ExpressionArea::pitchTab:
            return &lanes[0];
        case ExpressionArea::loudnessTab:
            return &lanes[1];
        case ExpressionArea::breathinessTab:
            return &lanes[2];
        case ExpressionArea::tensionTab:
            return &lanes[3];
        case ExpressionArea::genderTab:
            return &lanes[4];
        case ExpressionArea::vibratoTab:
            return nullptr;
    }

    return nullptr;
}

} // namespace

ExpressionArea::ExpressionArea (RollView& v, SongDocument& d)
    : BasePanel (v)
    , document (d)
{
    // Runs over every enum value in order, so tabs[i] is the button of Tab i, which showTab relies
    // on.
    for (int i = pitchTab; i <= genderTab; ++i)
    {
        const auto* lane = laneOf ((Tab) i);
        auto* button = tabs.add (std::make_unique<juce::TextButton> (juce::String (juce::CharPointer_UTF8 (lane != nullptr ? lane->name : "抖音"))));
        button->setClickingTogglesState (true);
        // One radio group, so turning a tab on turns the others off.
        button->setRadioGroupId (1);
        // The lane shown stands out in the curve's colour.
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (curveColour).withAlpha (0.55f));
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setToggleState (i == current, juce::dontSendNotification);
        button->onClick = [this, i] { showTab ((Tab) i); };
        addAndMakeVisible (button);
    }
}

void ExpressionArea::showTab (Tab tab)
{
    current = tab;
    tabs[(int) tab]->setToggleState (true, juce::dontSendNotification);
    repaint();
}

juce::Rectangle<int> ExpressionArea::laneBounds() const { return getLocalBounds().withTrimmedTop (splitterHeight + tabsHeight); }

void ExpressionArea::resized()
{
    auto row = getLocalBounds().withTrimmedTop (splitterHeight).withHeight (tabsHeight);

    for (auto* button : tabs)
        button->setBounds (row.removeFromLeft (56).reduced (1, 1));
}

ExpressionArea::Range ExpressionArea::range() const
{
    if (const auto* lane = curveLane())
        return { lane->low, lane->high, lane->flat };

    // The notes' vibrato depth, in cents; "flat" is the voice's own.
    return { 0.0, noteVibrato::maxDepth, noteVibrato {}.depth };
}

const expressionCurves::Lane* ExpressionArea::curveLane() const { return laneOf (current); }

double ExpressionArea::valueAtY (double y) const
{
    const auto lane = laneBounds().toDouble();
    const auto r = range();
    // Share 0 is 2 pixels above the bottom and 1 is 2 pixels below the top, clamped: in a lane
    // from y 25 to 125, y = 75 gives (123 − 75) / 96 = 0.5, the middle of the range.
    const auto share = juce::jlimit (0.0, 1.0, (lane.getBottom() - 2.0 - y) / juce::jmax (1.0, lane.getHeight() - 4.0));
    return r.low + share * (r.high - r.low);
}

double ExpressionArea::yOfValue (double value) const
{
    const auto lane = laneBounds().toDouble();
    const auto r = range();
    return lane.getBottom() - 2.0 - (value - r.low) / (r.high - r.low) * (lane.getHeight() - 4.0);
}

curvePoint ExpressionArea::pointAt (juce::Point<float> position) const
{
    const auto r = range();
    auto value = valueAtY (position.y);

    // Near the flat line it snaps there, so the voice's own is easy to draw back to.
    if (std::abs (yOfValue (value) - yOfValue (r.flat)) < 3.0)
        value = r.flat;

    return { juce::jmax (0, tickAtX (position.x)), value };
}

juce::Array<curvePoint> ExpressionArea::curveAfter (Stroke kind) const
{
    const auto* lane = curveLane();

    if (lane == nullptr)
        return {};

    const auto& points = document.curves.*lane->points;

    switch (kind)
    {
        case Stroke::pencil:
        case Stroke::line:
            return CurveEdit::drawn (points, strokePoints, lane->flat);
        case Stroke::reset:
            // A reset needs a span; with one point the curve is left as it was until mouseUp adds
            // a second.
            return strokePoints.size() < 2 ? points : CurveEdit::reset (points, strokePoints.front().tick, strokePoints.back().tick, lane->flat);
        case Stroke::none:
        case Stroke::splitter:
            break;
    }

    return points;
}

std::map<int, NoteChange> ExpressionArea::vibratoChanges (Stroke kind) const
{
    std::map<int, NoteChange> changes;

    if (strokePoints.empty())
        return changes;

    // The stroke as a line in tick order, read at each note's middle.
    auto sorted = strokePoints;
    // Sorting by tick lets a line dragged right to left read like one drawn left to right.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const curvePoint& a, const curvePoint& b) { return a.tick < b.tick; });
    const juce::Array<curvePoint> line (sorted.data(), (int) sorted.size());
    const auto from = line.getFirst().tick, to = line.getLast().tick;

    for (const auto& [id, note] : document.notes())
    {
        // A note is under a stroke that reaches into it; under a click, the note clicked.
        if (from == to ? ! (note.start <= from && from < note.end) : ! (note.start < to && note.end > from))
            continue;

        auto after = note;

        if (kind == Stroke::reset)
        {
            after.vibrato.reset();
        }
        else
        {
            auto vibrato = note.vibrato.value_or (noteVibrato {});
            // Only the depth is replaced, read at the note's middle clamped into the stroke's
            // span: for a stroke 100..200 and a note 150..400, the middle 275 reads the value at
            // 200.
            vibrato.depth = juce::jlimit (0.0, noteVibrato::maxDepth, CurveEdit::valueAt (line, juce::jlimit (from, to, (note.start + note.end) / 2), 0.0));
            after.vibrato = vibrato;
        }

        // Notes the stroke leaves as they were are not recorded, so a stroke that changes nothing
        // hands up nothing.
        if (after.vibrato.has_value() != note.vibrato.has_value() || (after.vibrato && after.vibrato->depth != note.vibrato->depth))
            changes[id] = { id, note, after };
    }

    return changes;
}

void ExpressionArea::paint (juce::Graphics& g)
{
    const auto lane = laneBounds();
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (getLocalBounds());
    g.setColour (juce::Colours::grey);
    g.fillRect (getLocalBounds().withHeight (splitterHeight).reduced (0, 2));

    // The notes, faintly, so a curve is drawn where it is heard.
    const auto first = tickAtX (0.0), last = tickAtX (getWidth());
    g.setColour (juce::Colour (noteColour));

    for (const auto& [id, note] : document.notes())
        if (note.end >= first && note.start <= last)
            g.fillRect (juce::Rectangle<double> (xAtTick (note.start), lane.getY(), (note.end - note.start) * pixelsPerTick, lane.getHeight()).reduced (0.5, 0.0).toFloat());

    g.setColour (juce::Colour (flatLineColour));
    const auto flatY = (float) yOfValue (range().flat);
    g.drawHorizontalLine ((int) flatY, 0.0f, (float) getWidth());

    // Both drawings go through the stroke under way, so they preview its result; with no stroke
    // they show the document.
    if (curveLane() != nullptr)
        paintCurve (g, curveAfter (stroke));
    else
        paintVibrato (g);
}

void ExpressionArea::paintCurve (juce::Graphics& g, const juce::Array<curvePoint>& points) const
{
    if (points.isEmpty())
        return;

    // Only the points on screen and one each side of it.
    const auto first = tickAtX (0.0), last = tickAtX (getWidth());
    // The first points past each edge, found by binary search, so the points must be in tick
    // order.
    const auto* begin = std::upper_bound (points.begin(), points.end(), first, [] (int t, const curvePoint& p) { return t < p.tick; });
    const auto* end = std::upper_bound (points.begin(), points.end(), last, [] (int t, const curvePoint& p) { return t < p.tick; });
    // One more point on each side, so segments from off screen still reach the edges.
    begin = begin == points.begin() ? begin : begin - 1;
    end = end == points.end() ? end : end + 1;

    juce::Path line;
    // If no point lies at or before the left edge, the first point's value is carried flat to x 0;
    // otherwise the curve's value at that edge is read.
    line.startNewSubPath (0.0f, (float) yOfValue (begin->tick > first ? begin->value : CurveEdit::valueAt (points, first, 0.0)));

    for (const auto* p = begin; p != end; ++p)
        line.lineTo ((float) xAtTick (p->tick), (float) yOfValue (p->value));

    // Likewise at the right edge, carried from the last point when none lies at or past it.
    line.lineTo ((float) getWidth(), (float) yOfValue ((end - 1)->tick < last ? (end - 1)->value : CurveEdit::valueAt (points, last, 0.0)));
    g.setColour (juce::Colour (curveColour));
    g.strokePath (line, juce::PathStrokeType (1.5f));
}

void ExpressionArea::paintVibrato (juce::Graphics& g) const
{
    const auto first = tickAtX (0.0), last = tickAtX (getWidth());
    const auto drawing = stroke == Stroke::pencil || stroke == Stroke::line || stroke == Stroke::reset;
    const auto changes = drawing ? vibratoChanges (stroke) : std::map<int, NoteChange>();

    for (const auto& [id, note] : document.notes())
    {
        if (note.end < first || note.start > last)
            continue;

        const auto changed = changes.find (id);
        // A note the stroke would change is shown as it would become.
        const auto& shown = changed != changes.end() ? *changed->second.after : note;

        // A note's own depth solid; the voice's own (none set) hollow at its usual depth.
        const auto depth = shown.vibrato ? shown.vibrato->depth : noteVibrato {}.depth;
        const auto top = (float) yOfValue (depth);
        // The bar runs from the depth's height down to the lane's bottom, inset a pixel each side
        // and at least 2 pixels wide.
        const auto bar = juce::Rectangle<float> ((float) xAtTick (note.start) + 1.0f, top, (float) juce::jmax (2.0, (note.end - note.start) * pixelsPerTick - 2.0), (float) laneBounds().getBottom() - top);
        g.setColour (juce::Colour (vibratoColour));

        if (shown.vibrato)
            g.fillRect (bar);
        else
            g.drawRect (bar, 1.0f);
    }
}

void ExpressionArea::mouseMove (const juce::MouseEvent& e) { setMouseCursor (e.y < splitterHeight ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor); }

void ExpressionArea::mouseDown (const juce::MouseEvent& e)
{
    strokePoints.clear();

    if (e.y < splitterHeight)
    {
        stroke = Stroke::splitter;
        splitterStartHeight = getHeight();
        return;
    }

    // Lanes belong to a song: with none there is nothing to draw on.
    if (! laneBounds().contains (e.getPosition()) || score.ticksPerBeat <= 0)
        return;

    // Reset wins over line when Alt or the popup-menu button comes with Shift.
    stroke = e.mods.isAltDown() || e.mods.isPopupMenu() ? Stroke::reset : e.mods.isShiftDown() ? Stroke::line
                                                                                               : Stroke::pencil;
    strokePoints.push_back (pointAt (e.position));
    repaint();
}

void ExpressionArea::mouseDrag (const juce::MouseEvent& e)
{
    if (stroke == Stroke::splitter)
    {
        if (onHeightDragged)
            onHeightDragged (juce::jlimit (minimumHeight, maximumHeight, splitterStartHeight - e.getDistanceFromDragStartY()));

        return;
    }

    if (stroke == Stroke::none)
        return;

    const auto point = pointAt (e.position);

    // A line and a reset run from the press to the pointer; the pencil keeps every point.
    if (stroke == Stroke::pencil)
        strokePoints.push_back (point);
    else
        strokePoints = { strokePoints.front(), point };

    repaint();
}

void ExpressionArea::mouseUp (const juce::MouseEvent&)
{
    const auto ended = stroke;
    // Cleared first, so the repaint after the edit shows the document rather than a preview.
    stroke = Stroke::none;

    if (ended == Stroke::none || ended == Stroke::splitter)
        return;

    // A click resets the lane under the pointer's grid step.
    if (ended == Stroke::reset && strokePoints.size() < 2)
    {
        const auto* meter = timeSignatureInForce (strokePoints.front().tick);
        strokePoints.push_back ({ strokePoints.front().tick + juce::jmax (1, meter != nullptr ? gridStep (*meter, view.division()) : 0), 0.0 });
    }

    if (const auto* lane = curveLane())
    {
        const auto& before = document.curves.*lane->points;
        const auto after = curveAfter (ended);

        if (onCurveDrawn && after != before)
            onCurveDrawn (lane->points, before, after);
    }
    else
    {
        std::vector<NoteChange> changes;

        for (auto& [id, change] : vibratoChanges (ended))
            changes.push_back (std::move (change));

        if (onNotesDrawn && ! changes.empty())
            onNotesDrawn (std::move (changes));
    }

    strokePoints.clear();
    repaint();
}
