/*
 * Draws the ruler above the roll and handles clicks on it. marks rebuilds the tempo and meter
 * marks from the score on every call and lays them out left to right. paint and each mouse handler
 * take that list and find the mark under the pointer with markAt. numberEvery thins the bar
 * numbers, and the audio's reach is shaded up to audioEndTick.
 */
#include "TimeLinePanel.h"

#include "MeterWalk.h"

TimeLinePanel::TimeLinePanel (RollView& v, StateController& st)
    : BasePanel (v)
    , state (st)
{
}

TimeLinePanel::~TimeLinePanel() = default;

void TimeLinePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));

    if (state.get() != StateController::loaded)
        return;

    if (audioEndTick > 0)
    {
        if (const auto x = xAtTick (audioEndTick); x > 0.0)
        {
            g.setColour (juce::Colour (audioColour).withMultipliedAlpha (audioOutOfDate ? 0.4f : 1.0f));
            g.fillRect (0.0f, 0.0f, (float) x, (float) getHeight());
        }
    }

    g.setFont (10.0f);
    g.setColour (juce::Colour (numberColour));
    const auto visibleStart = view.visibleStart;
    const auto every = numberEvery();

    MeterWalk::forEachBar (*this, view.visibleEnd, [&] (juce::int64 barStart, const timeSignatureChange&, juce::int64) {
        // Bar numbers start at 1, so when every second bar is numbered, bars 1, 3 and 5 are drawn.
        if ((double) barStart >= visibleStart && (barNumberAt ((int) barStart) - 1) % every == 0)
            g.drawText (juce::String (barNumberAt ((int) barStart)),
                        juce::Rectangle<double> (xAtTick ((int) barStart) + 2.0, 3.0, 30.0, (double) getHeight()).toFloat(),
                        juce::Justification::topLeft,
                        true);
        return true;
    });

    for (const auto& mark : marks())
    {
        g.setColour (juce::Colour (mark.tempo ? tempoMarkColour : meterMarkColour));
        g.fillRoundedRectangle (mark.area, 2.0f);
        g.setColour (juce::Colours::white);
        g.drawText (mark.text, mark.area, juce::Justification::centred, false);
    }
}

void TimeLinePanel::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        const auto shown = marks();

        // A right-click on a mark at tick 0 removes nothing, and a right-click anywhere never
        // moves the play head.
        if (const auto* mark = markAt (shown, e.position); mark != nullptr && mark->tick > 0 && onRemoveMark)
            onRemoveMark (mark->tempo, mark->tick);

        return;
    }

    if (onClick)
        onClick ((double) e.position.x);
}

void TimeLinePanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto shown = marks();

    if (const auto* mark = markAt (shown, e.position); mark != nullptr && onEditMark)
        onEditMark (mark->tempo, mark->tick);
}

void TimeLinePanel::mouseMove (const juce::MouseEvent& e)
{
    const auto shown = marks();
    const auto* mark = markAt (shown, e.position);
    juce::String tip;

    // The ending of the tip depends on tick > 0, matching mouseUp, which only removes those marks.
    if (mark != nullptr)
        tip = juce::String (juce::CharPointer_UTF8 (mark->tempo ? "速度 " : "拍號 ")) + mark->text
              + juce::String (juce::CharPointer_UTF8 (mark->tick > 0 ? "：按兩下修改，右鍵移除" : "：按兩下修改"));

    setTooltip (tip);
}

const TimeLinePanel::Mark* TimeLinePanel::markAt (const std::vector<Mark>& shown, juce::Point<float> point) const
{
    for (const auto& mark : shown)
        if (mark.area.expanded (1.0f, 2.0f).contains (point))
            return &mark;

    return nullptr;
}

int TimeLinePanel::numberEvery() const
{
    // Zoomed far out, every second or fourth bar is numbered so the numbers stay apart.
    const auto* first = timeSignatureInForce (0);
    const auto barWidth = first != nullptr ? barTicks (*first) * pixelsPerTick : 0.0;
    auto every = 1;

    // Doubles until a numbered span is at least 24 pixels, up to 64. For example, a 1920-tick bar
    // at 0.005 pixels per tick is 9.6 pixels wide; 19.2 is still too short and 38.4 is enough, so
    // every 4th bar is numbered. Only the meter in force at tick 0 sets the width.
    while (barWidth > 0.0 && barWidth * every < 24.0 && every < 64)
        every *= 2;

    return every;
}

std::vector<TimeLinePanel::Mark> TimeLinePanel::marks() const
{
    std::vector<Mark> shown;

    if (score.ticksPerBeat <= 0)
        return shown;

    for (const auto& change : score.tempoChanges)
        shown.push_back ({ true, change.time, juce::String (juce::roundToInt (change.tempo)), {} });

    for (const auto& change : score.timeSignatureChanges)
        shown.push_back ({ false, change.time, juce::String (change.numerator) + "/" + juce::String (change.denominator), {} });

    // A stable sort keeps tempo marks before meter marks at the same tick, in the order they were
    // pushed.
    std::stable_sort (shown.begin(), shown.end(), [] (const Mark& a, const Mark& b) { return a.tick < b.tick; });

    // After the bar number where one is drawn, and after the mark before at the same place.
    const juce::Font font (10.0f);
    const auto every = numberEvery();
    auto lastRight = -1.0e9;
    auto lastTick = -1;

    for (auto& mark : shown)
    {
        auto left = xAtTick (mark.tick) + 2.0;

        // A mark on a numbered bar start moves right past the number plus a 3-pixel gap.
        if (const auto position = positionAt (mark.tick); position.isBarStart && (barNumberAt (mark.tick) - 1) % every == 0)
            left += font.getStringWidthFloat (juce::String (barNumberAt (mark.tick))) + 3.0;

        // Marks sharing a tick are chained: the later one starts 2 pixels after the earlier one's
        // right edge.
        if (mark.tick == lastTick)
            left = juce::jmax (left, lastRight + 2.0);

        const auto width = font.getStringWidthFloat (mark.text) + 4.0f;
        mark.area = { (float) left, 2.0f, width, (float) juce::jmax (0, getHeight() - 3) };
        lastRight = left + width;
        lastTick = mark.tick;
    }

    // Off-screen marks are dropped only after layout, so the chaining above still counts them.
    shown.erase (std::remove_if (shown.begin(), shown.end(), [this] (const Mark& mark) { return mark.area.getRight() < 0.0f || mark.area.getX() > (float) getWidth(); }), shown.end());
    return shown;
}
