#include "VocalRenderer.h"

#include "Envelope.h"
#include "model/TempoMap.h"
#include "PhraseCache.h"
#include "PhrasePlan.h"
#include "PhraseSynth.h"
#include "PinyinTable.h"
#include "PitchEstimator.h"
#include "Resampler.h"
#include "ScoreValidator.h"
#include "ShapingPool.h"
#include "SpeechSynth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
// Notes without a reading are sung on this neutral vowel, so no note goes silent.
constexpr const char* neutralSyllable = "a1";
// Every syllable is brought to the same loudness; espeak-ng speaks some, such as the
// neutral tone, far softer than others.
constexpr double syllableLevel = 0.2;
constexpr float maxSyllableGain = 100.0f;
// espeak-ng speaks at 22.05 kHz; phrases are sung at that rate and then resampled.
constexpr double workRate = 22050.0;

// A consonant sung into the end of the previous note leaves that note at least this much
// of its own (or half of it, for a short note), and keeps at least this share of its
// spoken length unless the previous note is too short to lend it.
constexpr double vowelKept = 0.1;
constexpr double consonantKept = 0.6;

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

// Speaks each distinct syllable once per pitch setting, measures its pitch and marks its
// periods. Used on one thread (espeak-ng's).
class SyllableCache
{
public:
    explicit SyllableCache (const juce::String& voiceToUse)
        : voice (voiceToUse)
    {
    }

    // The espeak-ng pitch setting nearest `frequency`, so the shift left to the phrase
    // stays small; -1 when the voice cannot speak at all.
    int settingFor (double frequency)
    {
        const auto* reference = get (neutralSyllable, 50);

        if (reference == nullptr)
            return -1;

        return juce::jlimit (0, 100, 10 * (int) std::lround ((50.0 + settingsPerOctave * std::log2 (frequency / reference->frequency)) / 10.0));
    }

    // The syllable, or the neutral vowel when espeak-ng cannot speak it; nullptr when it
    // cannot speak at all.
    const SourceSyllable* sung (const juce::String& pinyin, int setting)
    {
        const auto* found = get (pinyin, setting);
        return found != nullptr ? found : get (neutralSyllable, setting);
    }

private:
    const SourceSyllable* get (const juce::String& pinyin, int setting)
    {
        const auto key = pinyin + "@" + juce::String (setting);

        if (auto found = cache.find (key); found != cache.end())
            return found->second.frequency > 0.0 ? &found->second : nullptr;

        SourceSyllable syllable;

        if (SpeechSynth::speak (voice, pinyin, setting, syllable.spoken))
        {
            // Looked for near where the setting puts the voice (known once the reference is
            // measured), so a vowel whose third harmonic is strong is not taken for its
            // third harmonic.
            const auto& s = syllable.spoken;
            const auto expected = referenceFrequency > 0.0 ? referenceFrequency * std::pow (2.0, (setting - 50) / settingsPerOctave) : 0.0;

            if (expected > 0.0)
                syllable.frequency = PitchEstimator::medianFrequency (s.samples, s.vowelStart, (int) s.samples.size(), s.sampleRate, expected * 0.6, expected * 1.6);

            if (syllable.frequency <= 0.0)
                syllable.frequency = PitchEstimator::medianFrequency (s.samples, s.vowelStart, (int) s.samples.size(), s.sampleRate);

            if (referenceFrequency <= 0.0 && pinyin == neutralSyllable && setting == 50)
                referenceFrequency = syllable.frequency;

            tilt (syllable.spoken);

            if (syllable.frequency > 0.0)
            {
                syllable.marks = PitchMarks::find (s.samples, s.sampleRate / syllable.frequency, s.sampleRate);
                syllable.sustainLevel = sustainLevelOf (syllable);
            }
        }

        const auto& stored = cache.emplace (key, std::move (syllable)).first->second;
        return stored.frequency > 0.0 ? &stored : nullptr;
    }

    // The setting raises the voice by about 0.4 octave per 25 steps.
    static constexpr double settingsPerOctave = 62.5;

    juce::String voice;
    double referenceFrequency = 0.0;
    std::map<juce::String, SourceSyllable> cache;
};

// The level a part's volume (7) and expression (11) controllers give at `tick`: each as
// the square of its value over 127, the usual loudness curve.
float controllerGain (const juce::Array<controlChange>& changes, int tick)
{
    int volume = 127, expression = 127;

    for (const auto& change : changes)
    {
        if (change.time > tick)
            continue;

        if (change.number == 7)
            volume = juce::jlimit (0, 127, change.value);
        else if (change.number == 11)
            expression = juce::jlimit (0, 127, change.value);
    }

    const auto v = volume / 127.0f, e = expression / 127.0f;
    return v * v * e * e;
}

std::vector<PhrasePlan::Note> plannedNotes (const createVocalRequest& request, SyllableCache& syllables, bool& spoken)
{
    const auto& metadata = request.metadata;
    const auto map = TempoMap::build (metadata.ticksPerBeat, metadata.tempoChanges);
    std::vector<PhrasePlan::Note> notes;
    spoken = true;

    for (const auto& instrument : request.instruments)
        for (const auto& note : instrument.notes)
        {
            const auto frequency = 440.0 * std::pow (2.0, (note.pitch - 69) / 12.0);
            const auto setting = syllables.settingFor (frequency);
            spoken = spoken && setting >= 0;
            notes.push_back ({ VocalRenderer::syllableFor (note.word),
                               setting,
                               note.pitch,
                               TempoMap::secondsAtTick (map, note.start, metadata.ticksPerBeat),
                               TempoMap::secondsAtTick (map, note.end, metadata.ticksPerBeat),
                               controllerGain (instrument.controlChanges, note.start) });
        }

    std::stable_sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    return notes;
}

// Where each note's consonant, vowel and end go in the phrase, at the work rate.
std::vector<PhraseSynth::Note> layOut (const PhrasePlan& phrase, const std::vector<const SourceSyllable*>& sources)
{
    std::vector<PhraseSynth::Note> laid;

    for (size_t i = 0; i < phrase.notes.size(); ++i)
    {
        const auto& note = phrase.notes[i];
        const auto& spoken = sources[i]->spoken;
        const auto onset = phrase.sampleAt (note.start, workRate);
        const auto natural = spoken.vowelStart;
        int consonant = 0;

        if (i == 0)
        {
            consonant = std::min (natural, onset);
        }
        else
        {
            const auto previous = onset - laid.back().onset;
            const auto lendable = previous - std::min (vowelKept * workRate, 0.5 * previous);
            consonant = (int) std::min ({ (double) natural, std::max (lendable, consonantKept * natural), 0.75 * previous });
            laid.back().vowelEnd = onset - consonant;
        }

        const auto gain = std::min (maxSyllableGain, (float) syllableLevel / std::max (1.0e-6f, sources[i]->sustainLevel));
        laid.push_back ({ sources[i], onset - std::max (0, consonant), onset, phrase.sampleAt (note.end, workRate), gain, (float) syllableLevel * note.gain });
    }

    return laid;
}

std::vector<float> sing (const PhrasePlan& phrase, const std::vector<const SourceSyllable*>& sources, PitchCurve::Expression expression, juce::uint64 seed)
{
    std::vector<PitchCurve::Note> line;

    for (size_t i = 0; i < phrase.notes.size(); ++i)
    {
        const auto& note = phrase.notes[i];
        const auto& spoken = sources[i]->spoken;
        line.push_back ({ note.start - phrase.origin, note.end - phrase.origin, note.pitch, spoken.vowelStart > 0 && ! spoken.voicedInitial });
    }

    const auto laid = layOut (phrase, sources);
    const PitchCurve curve (line, expression, seed);
    const auto sung = PhraseSynth::sing (laid, curve, laid.back().vowelEnd + 1, workRate);
    return Resampler::convert (sung, workRate, VocalRenderer::outputSampleRate);
}

juce::uint64 seedOf (const juce::String& key)
{
    juce::uint64 hash = 1469598103934665603ull;

    for (auto* p = key.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 1099511628211ull;

    return hash;
}
} // namespace

juce::String VocalRenderer::syllableFor (const juce::String& word)
{
    const juce::String reading (word.isNotEmpty() ? PinyinTable::syllableOf (word[0]) : "");
    return reading.isNotEmpty() ? reading : juce::String (neutralSyllable);
}

juce::String VocalRenderer::render (const createVocalRequest& request, juce::AudioBuffer<float>& vocal, const std::atomic<bool>* cancelled, const Options& options)
{
    if (auto fault = ScoreValidator::check (request); fault.isNotEmpty())
        return fault;

    juce::String error;

    if (! SpeechSynth::initialise (error))
        return error;

    const auto isCancelled = [cancelled] { return cancelled != nullptr && cancelled->load(); };
    const auto voice = SpeechSynth::voiceFor (request.model);
    SyllableCache syllables (voice);
    bool spoken = false;
    const auto phrases = PhrasePlan::split (plannedNotes (request, syllables, spoken));

    if (! spoken)
        return "espeak-ng could not speak the voice \"" + request.model + "\"";

    const PitchCurve::Expression expression { options.vibrato, options.glide };
    std::vector<juce::String> keys;
    std::vector<std::vector<float>> sung (phrases.size());
    std::vector<size_t> missing;

    for (size_t p = 0; p < phrases.size(); ++p)
    {
        keys.push_back (phrases[p].key (voice, expression, workRate));

        if (auto kept = options.cache != nullptr ? options.cache->find (keys.back()) : std::nullopt)
            sung[p] = std::move (*kept);
        else
            missing.push_back (p);
    }

    // espeak-ng speaks on this thread only (it keeps global state); the phrases are sung
    // on every core.
    std::vector<std::vector<const SourceSyllable*>> sources (phrases.size());

    for (const auto p : missing)
    {
        for (const auto& note : phrases[p].notes)
        {
            if (isCancelled())
                return cancelledMessage;

            const auto* source = syllables.sung (note.syllable, note.setting);

            if (source == nullptr)
                return "espeak-ng could not speak the voice \"" + request.model + "\"";

            sources[p].push_back (source);
        }
    }

    ShapingPool::shared().forEach (missing.size(), [&] (size_t i) {
        if (isCancelled())
            return;

        const auto p = missing[i];
        sung[p] = sing (phrases[p], sources[p], expression, seedOf (keys[p]));

        if (options.cache != nullptr)
            options.cache->store (keys[p], sung[p]);
    });

    if (isCancelled())
        return cancelledMessage;

    const auto totalSamples = (int) std::llround (ScoreValidator::lengthInSeconds (request) * outputSampleRate);
    vocal.setSize (1, totalSamples);
    vocal.clear();
    auto* out = vocal.getWritePointer (0);

    for (size_t p = 0; p < phrases.size(); ++p)
    {
        const auto at = (int) std::llround (phrases[p].origin * outputSampleRate);

        for (size_t i = 0; i < sung[p].size(); ++i)
            if (const auto to = at + (int) i; to >= 0 && to < totalSamples)
                out[to] += sung[p][i];
    }

    if (const auto peak = vocal.getMagnitude (0, 0, totalSamples); peak > 0.0f)
        vocal.applyGain (juce::Decibels::decibelsToGain ((float) peakDecibels) / peak);

    return {};
}

juce::String VocalRenderer::renderToFile (const createVocalRequest& request, const juce::File& target, const std::atomic<bool>* cancelled, const Options& options)
{
    juce::AudioBuffer<float> vocal;

    if (auto fault = render (request, vocal, cancelled, options); fault.isNotEmpty())
        return fault;

    const auto suffix = juce::String::toHexString ((juce::int64) juce::Random::getSystemRandom().nextInt64());
    return writeWav (vocal, target, target.getSiblingFile ("." + target.getFileName() + "." + suffix + ".part"));
}

juce::String VocalRenderer::writeWav (const juce::AudioBuffer<float>& vocal, const juce::File& target, const juce::File& temporary)
{
    const auto fail = [&] {
        temporary.deleteFile();
        return "cannot write " + target.getFullPathName();
    };

    {
        auto stream = temporary.createOutputStream();

        if (stream == nullptr || ! stream->setPosition (0) || stream->truncate().failed())
            return fail();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), outputSampleRate, 1, 16, {}, 0));

        if (writer == nullptr)
            return fail();

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (vocal, 0, vocal.getNumSamples()))
            return fail();
    }

    // The stream's own status is lost when the writer closes it, so a full disk shows
    // only as a short file.
    if (temporary.getSize() < wavBytesOf (vocal))
        return fail();

    // One rename, which fails at once when it cannot be done.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return fail();

    return {};
}
