/*
 * Holds the voice's recorded syllables, read once from the voice file embedded in the program, and
 * hands out a syllable for any toneless pinyin name. The constructor reads the file through
 * VoiceFile::read and turns each RecordedSyllable into a shared SourceSyllable. It also records a
 * digest of the bytes and, when reading fails, a failure message. sung looks for a recording
 * first. If there is none it asks built, which uses partsOf to choose an initial and a final,
 * joins them, and caches the result in `made` under the mutex. When nothing can be built it falls
 * back to the neutral vowel. Only the constructor writes `recorded`, so only `made` needs the
 * lock.
 */
#include "RecordedVoice.h"

#include "SyllableAnalyser.h"
#include "VoiceFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The voice file, put into the program by the build (EmbeddedVoice.S).
extern "C" const char voxlet_voice_data[];
extern "C" const char voxlet_voice_data_end[];

namespace
{
// Removes any run of trailing digits 0 to 5: "ma3" gives "ma", "a1" gives "a", and "ma33" also
// gives "ma".
juce::String toneless (const juce::String& pinyin) { return pinyin.trimCharactersAtEnd ("012345"); }

// The consonant, cepstra, aperiodicity and levels are moved out of `r`, so those buffers in the
// caller's syllable are left moved-from once this returns.
std::shared_ptr<const SourceSyllable> sourceOf (RecordedSyllable& r)
{
    auto s = std::make_shared<SourceSyllable>();
    s->name = r.name;
    s->initial = (Initials::Kind) r.initial;
    s->voicedInitial = r.voicedInitial;
    s->length = r.length;
    s->vowelStart = r.vowelStart;
    s->mainVowelStart = r.mainVowelStart;
    s->codaStart = r.codaStart;
    s->decayStart = r.decayStart;
    s->consonant = std::move (r.consonant);
    s->level = r.level;
    s->sustainLevel = r.sustainLevel;
    s->spectrum = SyllableEnvelopes (r.hop, std::move (r.cepstra), std::move (r.aperiodicity), std::move (r.levels));
    return s;
}

// The initial of one syllable before the final of another: frames are joined where each
// one's vowel begins (a whole number of frames in), and the initial is brought to the
// final's level.
std::shared_ptr<const SourceSyllable> joined (const juce::String& name, const SourceSyllable& a, const SourceSyllable& b)
{
    const auto& ea = a.spectrum;
    const auto& eb = b.spectrum;
    const auto hop = ea.hop();
    // aFrames counts a's frames before its vowel, capped at a's frame count. bFrom is b's frame
    // where its vowel starts, capped at b's last frame so that at least one frame of b is taken.
    // For example, with hop 256, a.vowelStart 1000 gives aFrames 3 (768 samples), and b.vowelStart
    // 1300 gives bFrom 5 (1280 samples).
    const auto aFrames = std::min (ea.frames(), a.vowelStart / hop), bFrom = std::min (eb.frames() - 1, b.vowelStart / hop);
    // This is how far b's sample positions move in the joined syllable. In the example above it is
    // 768 - 1280 = -512, so a codaStart of 4000 in b becomes 3488.
    const auto shift = aFrames * hop - bFrom * hop;
    // The initial is brought to b's sustain level. When a's sustain level is 0 the initial is left
    // unscaled.
    const auto scale = a.sustainLevel > 0.0f ? b.sustainLevel / a.sustainLevel : 1.0f;
    std::vector<float> cepstra, aperiodicities, levels;

    const auto take = [&] (const SyllableEnvelopes& e, int frame, float gain) {
        const auto* c = e.cepstrum (frame);
        cepstra.insert (cepstra.end(), c, c + MelCepstrum::size);
        // log(gain) is added to the frame's first coefficient, scaling it in step with the level
        // pushed below; with gain 1 nothing changes.
        cepstra[cepstra.size() - MelCepstrum::size] += std::log (gain);
        const auto* ap = e.aperiodicity (frame);
        aperiodicities.insert (aperiodicities.end(), ap, ap + RecordedSyllable::bands);
        levels.push_back (e.level (frame) * gain);
    };

    for (int f = 0; f < aFrames; ++f)
        take (ea, f, scale);

    for (int f = bFrom; f < eb.frames(); ++f)
        take (eb, f, 1.0f);

    auto s = std::make_shared<SourceSyllable>();
    s->name = name;
    s->initial = a.initial;
    s->voicedInitial = a.voicedInitial;
    s->vowelStart = aFrames * hop;
    // The length stays at least one sample past the vowel start, even when b's shifted length
    // would fall short of it.
    s->length = std::max (s->vowelStart + 1, b.length + shift);
    // The marks shifted from b are clamped so that none lands before the joined vowel start.
    s->mainVowelStart = std::max (s->vowelStart, b.mainVowelStart + shift);
    s->codaStart = std::max (s->vowelStart, b.codaStart + shift);
    s->decayStart = std::max (s->vowelStart, b.decayStart + shift);
    // The consonant's samples are cut at the new vowel start; a shorter consonant is kept whole.
    s->consonant.assign (a.consonant.begin(), a.consonant.begin() + std::min ((int) a.consonant.size(), s->vowelStart));

    for (auto& sample : s->consonant)
        sample *= scale;

    // The whole joined syllable now stands at b's level, so it takes b's level figures.
    s->level = b.level;
    s->sustainLevel = b.sustainLevel;
    s->spectrum = SyllableEnvelopes (hop, std::move (cepstra), std::move (aperiodicities), std::move (levels));
    return s;
}

// Where an initial is made in the mouth: lips, teeth ridge, teeth, the retroflex and the
// palatal tongue, the soft palate.
int placeOf (const juce::String& initial)
{
    // Gives an index from 0 to 5 by place, or -1 for an initial in none of these lists, such as an
    // empty one.
    static const char* const places[] = { "b p m f", "d t n l", "z c s", "zh ch sh r", "j q x", "g k h" };

    for (int p = 0; p < (int) std::size (places); ++p)
        if (juce::StringArray::fromTokens (places[p], " ", "").contains (initial))
            return p;

    return -1;
}

// Returns the length of the shared prefix: "iang" and "ian" give 3.
int sharedStart (const std::string& a, const std::string& b)
{
    size_t n = 0;

    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;

    return (int) n;
}

// How near one final is to another: most by the sounds they start with.
int finalNearness (const std::string& a, const std::string& b) { return a == b ? 1000 : 10 * sharedStart (a, b) - std::abs ((int) a.size() - (int) b.size()); }
} // namespace

const RecordedVoice& RecordedVoice::shared()
{
    // A function-local static is initialised once even when several threads call this at the same
    // time, so only the first caller pays for reading the file.
    static const auto voice = fromProgram();
    return *voice;
}

std::unique_ptr<RecordedVoice> RecordedVoice::fromProgram()
{
    // The file's size is the distance between the two embedded symbols.
    return std::make_unique<RecordedVoice> (voxlet_voice_data, (size_t) (voxlet_voice_data_end - voxlet_voice_data));
}

size_t RecordedVoice::bytes() const
{
    size_t total = 0;

    for (const auto& [name, s] : recorded)
    {
        const auto& e = s->spectrum;
        // The total counts each syllable's struct, its consonant samples, and per frame the
        // cepstrum, the aperiodicity bands and one level, all as floats. Map and string overhead
        // are not counted.
        total += sizeof (SourceSyllable) + s->consonant.size() * sizeof (float)
                 + (size_t) e.frames() * (MelCepstrum::size + RecordedSyllable::bands + 1) * sizeof (float);
    }

    return total;
}

RecordedVoice::RecordedVoice (const char* bytes, size_t size)
{
    std::string error;
    auto syllables = VoiceFile::read (bytes, size, rate, error);

    // On failure `recorded` stays empty and `failure` is set, so sung returns nullptr from then
    // on.
    if (syllables.empty())
    {
        failure = "the recorded voice cannot be read: " + juce::String (error.empty() ? "it holds no syllable" : error);
        return;
    }

    // FNV-1a over the file's words.
    juce::uint64 hash = 14695981039346656037ull;

    // The file is read in whole 8-byte words, copied with memcpy, so the embedded bytes need no
    // alignment; the length is folded into the digest afterwards.
    for (size_t i = 0; i + 8 <= size; i += 8)
    {
        juce::uint64 word;
        std::memcpy (&word, bytes + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ull;
    }

    digest = juce::String::toHexString ((juce::int64) (hash ^ size));

    for (auto& s : syllables)
        recorded[juce::String (s.name)] = sourceOf (s);

    // sung falls back to this syllable through at(), so its absence is treated as a failure here.
    if (recorded.count (toneless (neutralSyllable)) == 0)
        failure = "the recorded voice has no neutral vowel";
}

RecordedVoice::Parts RecordedVoice::partsOf (const juce::String& name) const
{
    // Returns empty Parts for a recorded or empty name, for a final that does not start with a
    // vowel letter, and when no recording shares the initial.
    if (isRecorded (name) || name.isEmpty())
        return {};

    const auto initial = Initials::of (name + "1");
    const auto final = SyllableAnalyser::finalOf (name.toStdString());
    const auto kind = Initials::kindOf (name + "1");

    if (final.empty() || ! juce::String ("aeiouv").containsChar (final[0]))
        return {};

    Parts parts;
    // Both best scores start far below any reachable score, so the first recording always sets
    // them.
    auto best = -100000, bestInitial = -100000;

    for (const auto& [other, source] : recorded)
    {
        const auto theirs = Initials::of (other + "1");
        const auto theirFinal = SyllableAnalyser::finalOf (other.toStdString());

        // The final: the nearest, from an initial made in the same place or the same way.
        auto score = 100 * finalNearness (final, theirFinal);

        if (initial.isEmpty() == theirs.isEmpty())
            score += 5;
        if (initial.isNotEmpty() && placeOf (initial) == placeOf (theirs))
            score += 3;
        if (initial.isNotEmpty() && kind == source->initial)
            score += 2;

        // With strict > a tie keeps the earlier name in the map's order.
        if (score > best)
        {
            best = score;
            parts.finalFrom = other;
        }

        // The initial: the same, before the nearest final.
        if (initial.isNotEmpty() && theirs == initial && finalNearness (final, theirFinal) > bestInitial)
        {
            bestInitial = finalNearness (final, theirFinal);
            parts.initialFrom = other;
        }
    }

    // When no recording has this initial, built gets empty parts, caches nullptr, and sung falls
    // back to the neutral vowel.
    if (initial.isNotEmpty() && parts.initialFrom.isEmpty())
        return {};

    return parts;
}

std::shared_ptr<const SourceSyllable> RecordedVoice::built (const juce::String& name) const
{
    // The lock is held for the whole call, joining included, so two threads asking for the same
    // name build it only once.
    const std::lock_guard<std::mutex> hold (lock);

    if (const auto found = made.find (name); found != made.end())
        return found->second;

    std::shared_ptr<const SourceSyllable> syllable;

    if (const auto parts = partsOf (name); parts.finalFrom.isNotEmpty())
    {
        const auto& final = recorded.at (parts.finalFrom);
        // A syllable with no initial shares the nearest final's recording itself rather than a
        // copy.
        syllable = parts.initialFrom.isEmpty() ? final : joined (name, *recorded.at (parts.initialFrom), *final);
    }

    // A nullptr result is cached as well, so an unbuildable name is not tried again.
    made[name] = syllable;
    return syllable;
}

std::shared_ptr<const SourceSyllable> RecordedVoice::sung (const juce::String& pinyin) const
{
    if (failure.isNotEmpty())
        return nullptr;

    const auto name = toneless (pinyin);

    if (const auto found = recorded.find (name); found != recorded.end())
        return found->second;

    if (auto syllable = built (name))
        return syllable;

    // at() does not throw here, because the constructor sets `failure` whenever the neutral vowel
    // is missing.
    return recorded.at (toneless (neutralSyllable));
}
