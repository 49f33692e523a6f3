#include "SyllableStore.h"

#include "Envelope.h"
#include "PitchEstimator.h"
#include "SpeechSynth.h"

#include <algorithm>
#include <cmath>

namespace
{
// The setting raises the voice by about 0.4 octave per 25 steps.
constexpr double settingsPerOctave = 62.5;

// espeak-ng's voice source is spectrally flat, unlike a singer's, whose harmonics fall
// away above the lowest; where a vowel's resonance lifts a higher harmonic, a note sung
// high would be heard (and tracked) at that harmonic. The vowel is given a singer's
// tilt: a two-pole low-pass at 700 Hz with a third of the dry sound kept for clarity.
// The consonant before the vowel keeps its brightness.
void tilt (SpokenSyllable& s)
{
    const auto w = 2.0 * 3.141592653589793 * 700.0 / s.sampleRate;
    const auto alpha = std::sin (w) / (2.0 * 0.7071);
    const auto a0 = 1.0 + alpha;
    const auto b0 = (1.0 - std::cos (w)) / 2.0 / a0, b1 = (1.0 - std::cos (w)) / a0, b2 = b0;
    const auto a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
    const auto fadeIn = (int) (0.01 * s.sampleRate);
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    for (size_t i = 0; i < s.samples.size(); ++i)
    {
        const double x = s.samples[i];
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        const auto share = std::clamp ((double) ((int) i - s.vowelStart) / fadeIn, 0.0, 1.0);
        s.samples[i] = (float) ((1.0 - share) * x + share * (1.8 * y + 0.33 * x));
    }

    s.level = Envelope::loudest (s.samples, s.vowelStart, (int) s.samples.size(), s.sampleRate);
}

float sustainLevelOf (const SourceSyllable& syllable)
{
    std::vector<float> levels;

    for (const auto& mark : syllable.marks)
        if (mark.voiced && mark.position >= syllable.spoken.mainVowelStart && mark.position < std::min (syllable.spoken.decayStart, syllable.spoken.codaStart))
            levels.push_back (mark.level);

    if (levels.empty())
        return syllable.spoken.level;

    std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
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

int SyllableStore::settingFor (const juce::String& voice, double frequency)
{
    const auto reference = get (voice, neutralSyllable, 50);

    if (reference == nullptr)
        return -1;

    return juce::jlimit (0, 100, 10 * (int) std::lround ((50.0 + settingsPerOctave * std::log2 (frequency / reference->frequency)) / 10.0));
}

std::shared_ptr<const SourceSyllable> SyllableStore::sung (const juce::String& voice, const juce::String& pinyin, int setting)
{
    auto found = get (voice, pinyin, setting);
    return found != nullptr ? found : get (voice, neutralSyllable, setting);
}

std::shared_ptr<const SourceSyllable> SyllableStore::get (const juce::String& voice, const juce::String& pinyin, int setting)
{
    const auto key = voice + "|" + pinyin + "@" + juce::String (setting);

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
    auto syllable = speak (voice, pinyin, setting);
    const std::lock_guard<std::mutex> hold (lock);
    const auto stored = syllables.emplace (key, Entry { syllable, ++uses }).first->second.syllable;

    if (syllables.size() > capacity)
    {
        const auto oldest = std::min_element (syllables.begin(), syllables.end(), [] (const auto& a, const auto& b) { return a.second.used < b.second.used; });
        syllables.erase (oldest);
    }

    return stored;
}

std::shared_ptr<const SourceSyllable> SyllableStore::speak (const juce::String& voice, const juce::String& pinyin, int setting)
{
    auto syllable = std::make_shared<SourceSyllable>();

    if (! SpeechSynth::speak (voice, pinyin, setting, syllable->spoken))
        return nullptr;

    // Looked for near where the setting puts the voice (known once the reference is
    // measured), so a vowel whose third harmonic is strong is not taken for its third
    // harmonic.
    const auto& s = syllable->spoken;
    const auto isReference = pinyin == neutralSyllable && setting == 50;
    double reference = 0.0;

    if (! isReference)
    {
        const std::lock_guard<std::mutex> hold (lock);
        reference = referenceFrequencies.count (voice) > 0 ? referenceFrequencies[voice] : 0.0;
    }

    if (reference > 0.0)
    {
        const auto expected = reference * std::pow (2.0, (setting - 50) / settingsPerOctave);
        syllable->frequency = PitchEstimator::medianFrequency (s.samples, s.vowelStart, (int) s.samples.size(), s.sampleRate, expected * 0.6, expected * 1.6);
    }

    if (syllable->frequency <= 0.0)
        syllable->frequency = PitchEstimator::medianFrequency (s.samples, s.vowelStart, (int) s.samples.size(), s.sampleRate);

    if (syllable->frequency <= 0.0)
        return nullptr;

    if (isReference)
    {
        const std::lock_guard<std::mutex> hold (lock);
        referenceFrequencies[voice] = syllable->frequency;
    }

    tilt (syllable->spoken);
    syllable->marks = PitchMarks::find (s.samples, s.sampleRate / syllable->frequency, s.sampleRate);
    syllable->sustainLevel = sustainLevelOf (*syllable);
    return syllable;
}
