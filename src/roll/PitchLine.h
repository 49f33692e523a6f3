#pragma once

#include "BasePanel.h"
#include "document/SongDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The pitch the voice will sing, drawn over the notes: the glides between them, each
// note's vibrato and the drawn pitch curve, phrase by phrase as the renderer joins them.
// It takes no clicks.
class PitchLine : public BasePanel
{
public:
    PitchLine (RollView& view, SongDocument& document);

    // Where a pitch (with a fraction) is drawn, between the middles of its rows.
    float yOfPitch (double pitch) const;

    // The sung pitch at a tick, or nothing where no note sounds.
    std::optional<double> pitchAt (int tick) const;

    void paint (juce::Graphics& g) override;

private:
    SongDocument& document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchLine)
};
