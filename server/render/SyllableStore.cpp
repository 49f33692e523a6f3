#include "SyllableStore.h"

#include "PitchEstimator.h"
#include "SpeechSynth.h"

#include <algorithm>
#include <cmath>

namespace
{
// Where espeak-ng's voice is looked for at its speaking pitch, then anywhere.
constexpr double lowestSpoken = 60.0, highestSpoken = 180.0;

// The syllable in the first tone.
juce::String toneless (const juce::String& pinyin) { return pinyin.trimCharactersAtEnd ("012345") + "1"; }

float sustainLevelOf (const SourceSyllable& syllable)
{
    const auto& s = syllable.spoken;
    const auto& spectrum = syllable.spectrum;
    std::vector<float> levels;

    for (int f = 0; f < spectrum.frames(); ++f)
        if (const auto at = f * spectrum.hop(); at >= s.mainVowelStart && at < std::min (s.decayStart, s.codaStart))
            levels.push_back (spectrum.level (f));

    if (levels.empty())
        return s.level;

    std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}
// Where the frames before the vowel turn periodic, for an unvoiced initial.
int voiceOnsetOf (const SourceSyllable& syllable)
{
    const auto& s = syllable.spoken;
    const auto& spectrum = syllable.spectrum;

    if (s.voicedInitial || s.vowelStart <= 0)
        return s.vowelStart;

    auto frame = std::min (spectrum.frames(), s.vowelStart / spectrum.hop());

    while (frame > 0 && spectrum.aperiodicity (frame - 1) < 0.5f)
        --frame;

    return std::clamp (frame * spectrum.hop(), 0, s.vowelStart);
}
} // namespace

SyllableStore& SyllableStore::shared()
{
    static SyllableStore store;
    return store;
}

void SyllableStore::clear()
{
    const std::lock_guard<std::mutex> hold (lock);
    syllables.clear();
}

std::shared_ptr<const SourceSyllable> SyllableStore::sung (const juce::String& voice, const juce::String& pinyin)
{
    auto found = get (voice, toneless (pinyin));
    return found != nullptr ? found : get (voice, neutralSyllable);
}

std::shared_ptr<const SourceSyllable> SyllableStore::get (const juce::String& voice, const juce::String& spoken)
{
    const auto key = voice + "|" + spoken;

    {
        const std::lock_guard<std::mutex> hold (lock);

        if (auto found = syllables.find (key); found != syllables.end())
        {
            found->second.used = ++uses;
            return found->second.syllable;
        }
    }

    // Spoken outside the lock (espeak-ng has its own); two renders asking at once for a
    // new syllable may both speak it, and the first one kept wins.
    auto syllable = speak (voice, spoken);
    const std::lock_guard<std::mutex> hold (lock);
    const auto stored = syllables.emplace (key, Entry { syllable, ++uses }).first->second.syllable;

    if (syllables.size() > capacity)
    {
        const auto oldest = std::min_element (syllables.begin(), syllables.end(), [] (const auto& a, const auto& b) { return a.second.used < b.second.used; });
        syllables.erase (oldest);
    }

    return stored;
}

std::shared_ptr<const SourceSyllable> SyllableStore::speak (const juce::String& voice, const juce::String& pinyin)
{
    auto syllable = std::make_shared<SourceSyllable>();

    if (! SpeechSynth::speak (voice, pinyin, speakingPitch, syllable->spoken))
        return nullptr;

    // espeak-ng speaks every syllable at the same steady pitch: it is measured once, on the
    // neutral vowel.
    const auto& s = syllable->spoken;

    if (pinyin == neutralSyllable)
    {
        const auto total = (int) s.samples.size();
        syllable->frequency = PitchEstimator::medianFrequency (s.samples, s.vowelStart, total, s.sampleRate, lowestSpoken, highestSpoken);

        if (syllable->frequency <= 0.0)
            syllable->frequency = PitchEstimator::medianFrequency (s.samples, 0, total, s.sampleRate);
    }
    else if (const auto neutral = get (voice, neutralSyllable); neutral != nullptr)
    {
        syllable->frequency = neutral->frequency;
    }

    if (syllable->frequency <= 0.0)
        return nullptr;

    syllable->spectrum = SyllableEnvelopes::analyse (s.samples, s.sampleRate, syllable->frequency, s.vowelStart);
    syllable->sustainLevel = sustainLevelOf (*syllable);
    syllable->voiceOnset = voiceOnsetOf (*syllable);
    return syllable;
}
