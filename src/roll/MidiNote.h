#pragma once

#include "BasePanel.h"
#include "NoteBoxUpdater.h"
#include "score/vocalNote.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One note of the score, shown and edited as its own component on the note surface:
// pressed to select it, dragged to move it, stretched at either end.
class MidiNote : public BasePanel
{
public:
    static constexpr int normal = 0;
    static constexpr int selected = 1;
    static constexpr int locked = 2;

    static constexpr juce::uint32 normalColour = 0xffad4a00;
    static constexpr juce::uint32 selectedColour = 0xff0000ff;
    static constexpr juce::uint32 lockedColour = 0xff68635f;
    static constexpr juce::uint32 overlapColour = 0xffff2020;
    // Outside what the chosen voice sings.
    static constexpr juce::uint32 unsingableColour = 0xff8e1b5a;

    MidiNote (RollView& view, NoteBoxUpdater& updater);
    ~MidiNote() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The smallest whole-pixel rectangle holding the note at these ticks and pitch.
    juce::Rectangle<int> boundsFor (int startTick, int endTick, int notePitch) const;

    // Places the note from its own ticks and pitch.
    void reposition();

    vocalNote toRecord() const { return { start, end, word, pitch }; }

    // Names the note in the edit history; given by the note box.
    int id = 0;
    int start = 0;
    int end = 0;
    int pitch = 0;
    juce::String word;
    NoteBoxUpdater* updater;
    int state = normal;
    float edgeWidth = 10.0f;
    int startAtPress = 0;
    int endAtPress = 0;
    int pitchAtPress = 0;
    // Shares time with another note: one of them is not sung as drawn.
    bool overlapping = false;
    // The press under way opened the note's menu.
    bool menuPress = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiNote)
};
