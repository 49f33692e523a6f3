#include "Voices.h"

#include "score/ScoreConstants.h"

std::optional<Voices::Shape> Voices::of (const juce::String& model)
{
    // The speaker's own vocal tract. The recordings measure cleaner than her voice was: the
    // encoder dropped the faint noise between her harmonics, which they mask, so her breath
    // is given back at two and a half times what they hold.
    if (model == kFemaleVoiceModel)
        return Shape { 1.0, 2.5 };

    // A man's vocal tract is some fifth longer than a woman's, and his glottis closes more
    // firmly: less breath.
    if (model == kDefaultVoiceModel)
        return Shape { 0.82, 1.5 };

    return std::nullopt;
}
