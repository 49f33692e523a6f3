// One frame of a stroke on a lane under the roll of a 5000-note song: the pointer moves
// on (a point more, up to 1000 in a stroke) and the lane is painted with the curve as it
// stands mid-stroke over a curve already drawn along the whole song.
#include "roll/ExpressionArea.h"
#include "roll/Keyboard.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::MouseEvent eventOn (juce::Component& component, juce::Point<float> position, juce::Point<float> down, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, 1, dragged };
}

void laneStrokeFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    vocalMetadata score;
    score.ticksPerBeat = 480;
    score.numberOfBars = 5000 / 4 + 1;
    score.timeSignatureChanges.add ({ 0, 4, 4 });
    Keyboard keyboard;
    RollView view { score, keyboard };
    view.visibleEnd = 1600 / 0.2;
    SongDocument document;
    document.header = score;

    juce::Array<vocalNote> notes;
    for (int i = 0; i < 5000; ++i)
        notes.add ({ i * 480, i * 480 + 400, {}, 48 + (i * 7) % 30 });
    document.replaceNotes (notes);

    // A loudness curve drawn along the whole song already, a point a beat.
    for (int i = 0; i < 5000; ++i)
        document.curves.loudness.add ({ i * 480, (double) (i % 12) - 6.0 });

    ExpressionArea area (view, document);
    area.setSize (1600, ExpressionArea::defaultHeight);
    area.showTab (ExpressionArea::loudnessTab);
    juce::Image image (juce::Image::ARGB, 1600, ExpressionArea::defaultHeight, true);
    const auto lane = area.laneBounds().toFloat();
    const auto down = juce::Point<float> (1.0f, lane.getCentreY());
    area.mouseDown (eventOn (area, down, down, false));
    int point = 0;

    for (auto _ : state)
    {
        // Back and forth across the lane, 1000 points a stroke.
        if (++point == 1000)
        {
            point = 0;
            area.mouseUp (eventOn (area, down, down, true));
            area.mouseDown (eventOn (area, down, down, false));
        }

        const auto x = 1.0f + (float) (point % 500) * 3.0f;
        const auto y = lane.getY() + 4.0f + (float) ((point * 13) % (int) (lane.getHeight() - 8.0f));
        area.mouseDrag (eventOn (area, { x, y }, down, true));
        juce::Graphics g (image);
        area.paintEntireComponent (g, true);
    }
}
} // namespace

BENCHMARK (laneStrokeFrame)->Unit (benchmark::kMillisecond);
