#pragma once

#include <cstddef>
#include <vector>

// Where the glottal pulses of a flat-pitch spoken syllable lie, for pitch-synchronous
// overlap-add: one mark a period apart on the voiced stretches, and a mark every few
// milliseconds on the rest, whose grains are put back where they were.
class PitchMarks
{
public:
    struct Mark
    {
        int position = 0;
        // Half the grain taken around the mark: the local period, or the fixed hop.
        int halfWidth = 0;
        bool voiced = false;
        // The RMS of the period around the mark.
        float level = 0.0f;
    };

    // `period` is the syllable's own period in samples (its measured pitch).
    static std::vector<Mark> find (const std::vector<float>& samples, double period, double sampleRate);

    // The index of the mark nearest `position` (marks in position order, not empty).
    static size_t nearest (const std::vector<Mark>& marks, double position);

private:
    PitchMarks() = delete;
};
