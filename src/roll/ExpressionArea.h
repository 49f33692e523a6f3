#pragma once

#include "BasePanel.h"
#include "document/NoteChange.h"
#include "document/SongDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <vector>

// The lanes under the roll, as wide as it and scrolled and zoomed with it: tabs choose the
// song's pitch, loudness, breathiness, tension or gender curve, or the notes' vibrato
// depth. The pencil draws free-hand, Shift a straight line, Alt or the right button puts
// the lane back as the voice sings by itself. Every stroke is handed up as one edit.
class ExpressionArea : public BasePanel
{
public:
    enum Tab
    {
        pitchTab,
        vibratoTab,
        loudnessTab,
        breathinessTab,
        tensionTab,
        genderTab
    };

    // The strip at the top that resizes the area, and the row of tabs under it.
    static constexpr int splitterHeight = 5, tabsHeight = 20;
    static constexpr int minimumHeight = 70, maximumHeight = 320, defaultHeight = 120;

    ExpressionArea (RollView& view, SongDocument& document);

    // A stroke on a curve: the curve before and after it.
    std::function<void (juce::Array<curvePoint> expressionCurves::*, const juce::Array<curvePoint>&, const juce::Array<curvePoint>&)> onCurveDrawn;

    // A stroke on the vibrato lane: the notes it changed.
    std::function<void (std::vector<NoteChange>)> onNotesDrawn;

    // The splitter dragged: the height asked for.
    std::function<void (int)> onHeightDragged;

    Tab tab() const { return current; }
    void showTab (Tab tab);

    // The lane's surface, under the tabs.
    juce::Rectangle<int> laneBounds() const;

    // A value of the lane shown at a height in the area, and back.
    double valueAtY (double y) const;
    double yOfValue (double value) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;

private:
    struct Range
    {
        double low, high, flat;
    };

    Range range() const;
    const expressionCurves::Lane* curveLane() const;
    // A stroke: drawn free-hand, a straight line, a reset, or the splitter moved.
    enum class Stroke
    {
        none,
        pencil,
        line,
        reset,
        splitter
    };

    // The lane's curve, or the notes' changes by id, as a stroke of this kind leaves them.
    juce::Array<curvePoint> curveAfter (Stroke kind) const;
    std::map<int, NoteChange> vibratoChanges (Stroke kind) const;
    void paintCurve (juce::Graphics& g, const juce::Array<curvePoint>& points) const;
    void paintVibrato (juce::Graphics& g) const;
    curvePoint pointAt (juce::Point<float> position) const;

    SongDocument& document;
    juce::OwnedArray<juce::TextButton> tabs;
    Tab current = pitchTab;

    // The stroke under way and its points.
    Stroke stroke = Stroke::none;
    std::vector<curvePoint> strokePoints;
    int splitterStartHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpressionArea)
};
