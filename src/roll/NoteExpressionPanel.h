#pragma once

#include "score/vocalNote.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A note's own glides and vibrato: how long the pitch glides in and out, the vibrato's
// depth, rate and start, or no vibrato at all, and a button that gives the note back to
// the voice. A note without its own settings shows the voice's. Every change made here
// is handed up at once, each as the note as it should now be.
class NoteExpressionPanel : public juce::Component
{
public:
    explicit NoteExpressionPanel (const vocalNote& note);

    // The note with this panel's settings, after each slider drag, toggle or click.
    std::function<void (const vocalNote&)> onChanged;

    const vocalNote& note() const { return shown; }

    juce::Slider glideIn, glideOut, depth, rate, start;
    juce::ToggleButton noVibrato { "No vibrato" };
    juce::TextButton voiceOwn { "As the voice sings" };

    void resized() override;

private:
    void show();
    void changed();

    vocalNote shown;
    juce::OwnedArray<juce::Label> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteExpressionPanel)
};
