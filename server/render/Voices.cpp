#include "Voices.h"

#include "score/ScoreConstants.h"

std::optional<Voices::Shape> Voices::of (const juce::String& model)
{
    // The speaker as she is.
    if (model == kFemaleVoiceModel)
        return Shape {};

    // A man's vocal tract is some fifth longer than a woman's, and his glottis closes more
    // firmly: less breath.
    if (model == kDefaultVoiceModel)
        return Shape { 0.82, 0.8 };

    return std::nullopt;
}
