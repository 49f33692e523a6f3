#include "VocalRenderer.h"

#include "Initials.h"
#include "PhraseCache.h"
#include "PhrasePlan.h"
#include "PhraseSynth.h"
#include "Readings.h"
#include "RecordedVoice.h"
#include "score/LyricRules.h"
#include "score/Pinyin.h"
#include "score/TempoMap.h"
#include "ScoreValidator.h"
#include "ShapingPool.h"
#include "Voices.h"
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sys/stat.h>

namespace
{
// Every syllable is brought to the same loudness, however loud it was read.
constexpr double syllableLevel = 0.2;
constexpr float maxSyllableGain = 100.0f;
// Phrases are sung at the output's rate, the recordings' whole bandwidth.
constexpr double workRate = VocalRenderer::outputSampleRate;

// A consonant sung into the end of the previous note leaves that note at least this much
// of its own (or half of it, for a short note), and keeps at least this share of its
// sung length unless the previous note is too short to lend it.
constexpr double vowelKept = 0.1;
constexpr double consonantKept = 0.6;

// The most notes one thread sings at a time.
constexpr size_t notesPerTask = 64;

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

struct SungNote
{
    const vocalNote* note;
    float gain;
    juce::String syllable;
    bool continues = false;
};

// Every note in time order with the syllable it is sung on: the words are read as the
// lyrics are sung, one after the other, so each character takes the reading of the word it
// stands in.
std::vector<SungNote> sungNotes (const createVocalRequest& request)
{
    std::vector<SungNote> sung;

    for (const auto& instrument : request.instruments)
        for (const auto& note : instrument.notes)
            sung.push_back ({ &note, controllerGain (instrument.controlChanges, note.start), {} });

    std::stable_sort (sung.begin(), sung.end(), [] (const auto& a, const auto& b) { return a.note->start < b.note->start; });
    std::vector<juce::juce_wchar> text;

    for (const auto& s : sung)
        text.push_back (s.note->word.isNotEmpty() ? s.note->word[0] : 0);

    const auto readings = Readings::ofRun (text);

    // A reading the user chose is sung as it is; the others as the words read. A held
    // syllable ("-") carries the one before it (sung anew only after a breath).
    juce::String held = RecordedVoice::neutralSyllable;

    for (size_t i = 0; i < sung.size(); ++i)
    {
        auto& note = sung[i];
        note.continues = note.note->word.length() == 1 && isContinuation (text[i]);

        if (note.continues)
        {
            note.syllable = held;
            continue;
        }

        const auto chosen = Pinyin::toNumbered (note.note->reading);
        const auto& reading = chosen.isNotEmpty() ? chosen : readings[i];
        note.syllable = held = reading.isNotEmpty() ? reading : juce::String (RecordedVoice::neutralSyllable);
    }

    return sung;
}

// The `gender` key scales the tract by up to this either way (1 the larger).
constexpr double genderRange = 1.2;

// Where a note is higher than its vowel's first resonance, the resonance is tuned this
// much above the note.
constexpr double firstFormantAbove = 1.05;

std::vector<PhrasePlan::Note> plannedNotes (const createVocalRequest& request, const ExpressionLanes& lanes, const RenderOptions& options)
{
    const auto& metadata = request.metadata;
    const auto map = TempoMap::build (metadata.ticksPerBeat, metadata.tempoChanges);
    std::vector<PhrasePlan::Note> notes;

    for (const auto& sung : sungNotes (request))
    {
        const auto& note = *sung.note;
        PhrasePlan::Note planned;
        planned.syllable = sung.syllable;
        planned.pitch = note.pitch;
        planned.start = TempoMap::secondsAtTick (map, note.start, metadata.ticksPerBeat);
        planned.end = TempoMap::secondsAtTick (map, note.end, metadata.ticksPerBeat);
        planned.gain = sung.gain;
        planned.beat = 60.0 / TempoMap::tempoAt (metadata.tempoChanges, note.start);
        planned.breathiness = note.breathiness.value_or (options.breathiness);
        planned.tension = note.tension.value_or (options.tension);
        planned.gender = note.gender.value_or (options.gender);

        // A voice's size does not change within a note: the gender curve is taken note by note.
        if (! lanes.gender.isEmpty())
            planned.gender = std::clamp (planned.gender + lanes.gender.meanOver (planned.start, planned.end, 0.5) - 0.5, 0.0, 1.0);
        planned.continues = sung.continues;
        planned.vibrato = note.vibrato;
        planned.portamento = note.portamento;
        notes.push_back (planned);
    }

    return notes;
}

// Where each note's consonant, vowel and end go in the phrase, at the work rate.
std::vector<PhraseSynth::Note> layOut (const PhrasePlan& phrase, const std::vector<std::shared_ptr<const SourceSyllable>>& sources, const Voices::Shape& shape, juce::uint64 seed)
{
    std::vector<PhraseSynth::Note> laid;

    for (size_t i = 0; i < phrase.notes.size(); ++i)
    {
        const auto& note = phrase.notes[i];
        const auto onset = phrase.sampleAt (note.start, workRate);
        // As a singer gives it at this tempo, not as it was read.
        const auto sung = Initials::sungSeconds (note.syllable, note.beat) * workRate;
        int consonant = 0;

        if (i == 0)
        {
            consonant = (int) std::min (sung, (double) onset);
        }
        else
        {
            const auto previous = onset - laid.back().onset;
            const auto lendable = previous - std::min (vowelKept * workRate, 0.5 * previous);
            consonant = (int) std::min ({ sung, std::max (lendable, consonantKept * sung), 0.75 * previous });
            laid.back().vowelEnd = onset - consonant;
        }

        PhraseSynth::Note n;
        n.syllable = sources[i].get();
        n.pinyin = note.syllable;
        n.consonantStart = onset - std::max (0, consonant);
        n.onset = onset;
        n.vowelEnd = phrase.sampleAt (note.end, workRate);
        n.gain = std::min (maxSyllableGain, (float) syllableLevel / std::max (1.0e-6f, sources[i]->sustainLevel)) * note.gain;
        n.level = (float) syllableLevel * note.gain;
        n.voice.warp = shape.tract * std::pow (genderRange, 2.0 * (0.5 - note.gender));
        n.voice.breath = shape.breath;
        n.voice.tension = note.tension;
        n.voice.breathiness = note.breathiness;
        n.voice.firstFormantFloor = firstFormantAbove * 440.0 * std::pow (2.0, (note.highest() - 69) / 12.0);
        n.seed = seed + 0x9e3779b97f4a7c15ull * (i + 1);
        laid.push_back (n);
    }

    return laid;
}

// A phrase ready to be sung: where its notes go, the pitch curve it follows and where its
// glottal pulses fall.
struct Score
{
    std::vector<PhraseSynth::Note> notes;
    PitchCurve curve;
    std::vector<double> pulses;
    int length = 0;
};

Score scoreOf (const PhrasePlan& phrase, const std::vector<std::shared_ptr<const SourceSyllable>>& sources, PitchCurve::Expression expression, const Voices::Shape& shape, const ExpressionLanes& lanes, juce::uint64 seed)
{
    std::vector<PitchCurve::Note> line;

    for (size_t i = 0; i < phrase.notes.size(); ++i)
    {
        const auto& note = phrase.notes[i];
        const auto& source = *sources[i];
        auto start = note.start;
        auto pitch = note.pitch;
        auto afterUnvoiced = source.vowelStart > 0 && ! source.voicedInitial;

        // A held syllable's turns glide from pitch to pitch as between legato notes.
        for (const auto& turn : note.turns)
        {
            line.push_back ({ start - phrase.origin, turn.start - phrase.origin, pitch, afterUnvoiced, note.vibrato, note.portamento });
            start = turn.start;
            pitch = turn.pitch;
            afterUnvoiced = false;
        }

        line.push_back ({ start - phrase.origin, note.end - phrase.origin, pitch, afterUnvoiced, note.vibrato, note.portamento });
    }

    auto laid = layOut (phrase, sources, shape, seed);
    const auto length = laid.back().vowelEnd + 1;
    PitchCurve curve (line, expression, seed, lanes.pitch.from (phrase.origin));
    auto pulses = curve.pulses (length, workRate);
    return { std::move (laid), std::move (curve), std::move (pulses), length };
}

// A phrase's samples, sung now or kept from before.
struct Sung
{
    std::optional<PhraseCache::Kept> kept;
    std::vector<float> samples;
    float magnitude = 0.0f;

    const float* data() const { return kept ? kept->data() : samples.data(); }
    size_t size() const { return kept ? kept->size() : samples.size(); }
    float peak() const { return kept ? kept->peak() : magnitude; }
};

juce::uint64 seedOf (const juce::String& key)
{
    juce::uint64 hash = 1469598103934665603ull;

    for (auto* p = key.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 1099511628211ull;

    return hash;
}
} // namespace

std::vector<juce::String> VocalRenderer::syllablesOf (const createVocalRequest& request)
{
    std::vector<juce::String> syllables;

    for (const auto& sung : sungNotes (request))
        syllables.push_back (sung.syllable);

    return syllables;
}

juce::String VocalRenderer::syllableFor (const juce::String& word)
{
    const auto reading = word.isNotEmpty() ? Readings::ofRun ({ word[0] })[0] : juce::String();
    return reading.isNotEmpty() ? reading : juce::String (RecordedVoice::neutralSyllable);
}

juce::String VocalRenderer::render (const createVocalRequest& request, juce::AudioBuffer<float>& vocal, const std::atomic<bool>* cancelled, const Options& options)
{
    if (auto fault = ScoreValidator::check (request); fault.isNotEmpty())
        return fault;

    const auto& voice = RecordedVoice::shared();

    if (voice.error().isNotEmpty())
        return voice.error();

    const auto isCancelled = [cancelled] { return cancelled != nullptr && cancelled->load(); };
    const auto shape = *Voices::of (request.model);
    const auto lanes = ExpressionLanes::of (request);
    const auto phrases = PhrasePlan::split (plannedNotes (request, lanes, options));
    const PitchCurve::Expression expression { options.vibrato, options.glide };
    std::vector<juce::String> keys;
    std::vector<Sung> sung (phrases.size());
    std::vector<size_t> missing;

    for (size_t p = 0; p < phrases.size(); ++p)
    {
        keys.push_back (phrases[p].key (request.model + "@" + voice.identity(), expression, workRate, lanes));

        if (auto kept = options.cache != nullptr ? options.cache->find (keys.back()) : std::nullopt)
            sung[p].kept = std::move (kept);
        else
            missing.push_back (p);
    }

    std::vector<std::vector<std::shared_ptr<const SourceSyllable>>> sources (phrases.size());

    for (const auto p : missing)
        for (const auto& note : phrases[p].notes)
            sources[p].push_back (voice.sung (note.syllable));

    auto& pool = options.pool != nullptr ? *options.pool : ShapingPool::shared();

    // Every note of every phrase to sing is one task, so a single phrase sung again after an
    // edit uses every core as well; then each phrase is put together from its notes.
    struct Task
    {
        size_t phrase, first, last;
    };

    std::vector<Score> scores;
    std::vector<Task> tasks;
    std::vector<std::vector<PhraseSynth::Part>> parts (missing.size());

    for (size_t i = 0; i < missing.size(); ++i)
    {
        const auto p = missing[i];
        scores.push_back (scoreOf (phrases[p], sources[p], expression, shape, lanes, seedOf (keys[p])));

        // Runs of notes: enough of them to keep every thread busy, few enough notes in
        // each that a long phrase never holds all its notes' samples at once.
        const auto count = phrases[p].notes.size();
        const auto run = std::clamp (count / (size_t) (2 * pool.size()), (size_t) 1, notesPerTask);

        for (size_t first = 0; first < count; first += run)
        {
            tasks.push_back ({ i, first, std::min (count, first + run) });
            parts[i].emplace_back();
        }
    }

    std::vector<size_t> taskInPhrase (tasks.size());

    for (size_t t = 0, count = 0; t < tasks.size(); ++t)
    {
        count = t > 0 && tasks[t - 1].phrase == tasks[t].phrase ? count + 1 : 0;
        taskInPhrase[t] = count;
    }

    pool.forEach (tasks.size(), [&] (size_t t) {
        if (isCancelled())
            return;

        const auto& task = tasks[t];
        const auto& score = scores[task.phrase];
        parts[task.phrase][taskInPhrase[t]] = PhraseSynth::singNotes (score.notes, task.first, task.last, { score.curve, score.pulses, lanes, phrases[missing[task.phrase]].origin }, score.length, workRate);
    });

    pool.forEach (missing.size(), [&] (size_t i) {
        if (isCancelled())
            return;

        const auto p = missing[i];
        auto& phrase = sung[p];
        auto samples = PhraseSynth::combine (scores[i].notes, parts[i], scores[i].length, workRate);
        lanes.applyLoudness (samples, phrases[p].origin, workRate);
        phrase.samples = std::move (samples);
        parts[i].clear();
        const auto range = juce::FloatVectorOperations::findMinAndMax (phrase.samples.data(), (int) phrase.samples.size());
        phrase.magnitude = std::max (-range.getStart(), range.getEnd());

        if (options.cache != nullptr)
            options.cache->store (keys[p], phrase.samples, phrase.magnitude);
    });

    if (isCancelled())
        return cancelledMessage;

    // Mixed and brought to the peak level in one pass: each phrase's peak is known, and
    // only where two phrases overlap (a consonant sung into the last one's release) can
    // their sum go above it.
    const auto totalSamples = (int) std::llround (ScoreValidator::lengthInSeconds (request) * outputSampleRate);
    const auto target = juce::Decibels::decibelsToGain ((float) peakDecibels);
    auto peak = 0.0f;

    for (const auto& phrase : sung)
        peak = std::max (peak, phrase.peak());

    const auto gain = peak > 0.0f ? target / peak : 1.0f;
    vocal.setSize (1, totalSamples, false, false, true);
    auto* out = vocal.getWritePointer (0);
    auto written = 0;
    std::vector<juce::Range<int>> overlaps;

    for (size_t p = 0; p < phrases.size(); ++p)
    {
        const auto at = (int) std::llround (phrases[p].origin * outputSampleRate);
        const auto from = std::max (0, at), to = std::min (totalSamples, at + (int) sung[p].size());

        if (to <= from)
            continue;

        const auto* samples = sung[p].data() + (from - at);

        if (from > written)
            juce::FloatVectorOperations::clear (out + written, from - written);

        if (const auto shared = std::min (written, to) - from; shared > 0)
        {
            juce::FloatVectorOperations::addWithMultiply (out + from, samples, gain, shared);
            overlaps.push_back ({ from, from + shared });
        }

        if (const auto start = std::max (from, written); to > start)
            juce::FloatVectorOperations::copyWithMultiply (out + start, samples + (start - from), gain, to - start);

        written = std::max (written, to);
    }

    if (totalSamples > written)
        juce::FloatVectorOperations::clear (out + written, totalSamples - written);

    auto loudest = 0.0f;

    for (const auto& overlap : overlaps)
        loudest = std::max (loudest, vocal.getMagnitude (0, overlap.getStart(), overlap.getLength()));

    if (loudest > target)
        vocal.applyGain (target / loudest);

    return {};
}

juce::String VocalRenderer::renderToFile (const createVocalRequest& request, const juce::File& target, const std::atomic<bool>* cancelled, const Options& options)
{
    juce::AudioBuffer<float> vocal;

    if (auto fault = render (request, vocal, cancelled, options); fault.isNotEmpty())
        return fault;

    // A rename would put a new file where a pipe, a device or a link is.
    struct stat entry
    {
    };

    if (lstat (target.getFullPathName().toRawUTF8(), &entry) == 0 && ! S_ISREG (entry.st_mode))
        return WavFile::writeInPlace (vocal, outputSampleRate, target);

    const auto suffix = juce::String::toHexString ((juce::int64) juce::Random::getSystemRandom().nextInt64());
    return WavFile::write (vocal, outputSampleRate, target, target.getSiblingFile ("." + target.getFileName() + "." + suffix + ".part"));
}
