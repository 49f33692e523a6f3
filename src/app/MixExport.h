#pragma once

#include "score/accompanimentPart.h"
#include "score/vocalMetadata.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The vocal and what plays beside it (the parts through the synthesiser, or the backing
// track) mixed into one stereo WAV as they are heard, for Export WAV. Runs for seconds
// on a long song: never on the message thread.
class MixExport
{
public:
    struct Sources
    {
        juce::File vocal;
        juce::Array<accompanimentPart> parts;
        vocalMetadata header;
        juce::String backingTrack; // played instead of the parts when set
        float level = 0.7f; // of the accompaniment, the vocal at full
    };

    // Writes the mix to `target` whole or not at all.
    static juce::Result write (const Sources& sources, const juce::File& target);

private:
    MixExport() = delete;
};
