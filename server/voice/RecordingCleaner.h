#pragma once

#include <vector>

// Takes the recordings' blemishes out: a faint steady tone near 750 Hz, and the noise
// floor the compression leaves, in the silences as well as under the voice.
class RecordingCleaner
{
public:
    // The steady tone's frequency (Hz), found in the quietest part of the recording where
    // it stands above the noise around it, or 0 when there is none.
    static double steadyTone (const std::vector<float>& samples, double sampleRate);

    // The recording with the tone notched out and the noise floor taken away, in place.
    static void clean (std::vector<float>& samples, double sampleRate);

private:
    RecordingCleaner() = delete;
};
