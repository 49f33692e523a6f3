/*
 * Turns analysed syllables into one flat byte buffer and parses it back. Writer appends raw bytes,
 * and Reader consumes them behind a failure flag that, once set, stays set, so later reads return
 * zeros and read checks the flag only at a few points. After the magic tag and the version come
 * five 32-bit header fields, then each syllable as a padded name, nine integers, two floats and
 * five float arrays. Numbers are copied as their in-memory bytes, so the file keeps the writing
 * machine's byte order, and write and read must list the fields in the same order.
 */
#include "VoiceFile.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr char magic[8] = { 'V', 'X', 'V', 'O', 'I', 'C', 'E', '1' };
// Names take a fixed 16 zero-padded bytes; write refuses 16 or more characters, so the last byte
// is always a terminator.
constexpr size_t nameBytes = 16;

struct Writer
{
    std::vector<char> bytes;

    void raw (const void* data, size_t size) { bytes.insert (bytes.end(), static_cast<const char*> (data), static_cast<const char*> (data) + size); }
    void number (std::int32_t value) { raw (&value, sizeof value); }
    void number (float value) { raw (&value, sizeof value); }
    void floats (const std::vector<float>& values) { raw (values.data(), values.size() * sizeof (float)); }
};

struct Reader
{
    const char* at;
    const char* end;
    bool failed = false;

    // Either copies all `size` bytes and advances, or copies nothing and sets `failed`; after that
    // every take fails, so a cut-short file is never read past its end.
    bool take (void* out, size_t size)
    {
        if (failed || (size_t) (end - at) < size)
            return ! (failed = true);

        std::memcpy (out, at, size);
        at += size;
        return true;
    }

    std::int32_t integer()
    {
        std::int32_t value = 0;
        take (&value, sizeof value);
        return value;
    }

    float real()
    {
        float value = 0.0f;
        take (&value, sizeof value);
        return value;
    }

    std::vector<float> floats (std::int64_t count)
    {
        // The count is checked against the bytes left before anything is allocated, so a damaged
        // or negative count (a frames value of -1 times any size) fails here instead of
        // allocating.
        if (count < 0 || (std::uint64_t) count > (std::uint64_t) (end - at) / sizeof (float))
        {
            failed = true;
            return {};
        }

        std::vector<float> values ((size_t) count);
        take (values.data(), values.size() * sizeof (float));
        return values;
    }
};
} // namespace

std::vector<char> VoiceFile::write (const std::vector<RecordedSyllable>& syllables, double sampleRate)
{
    Writer out;
    out.raw (magic, sizeof magic);
    out.number ((std::int32_t) version);
    out.number ((std::int32_t) sampleRate);
    // One hop serves every syllable; with no syllables 1 is written so that read's positive-hop
    // check still passes.
    out.number ((std::int32_t) (syllables.empty() ? 1 : syllables.front().hop));
    out.number ((std::int32_t) MelCepstrum::size);
    out.number ((std::int32_t) RecordedSyllable::bands);
    out.number ((std::int32_t) syllables.size());

    for (const auto& s : syllables)
    {
        // Returns empty midway, discarding what was already written.
        if (s.hop != syllables.front().hop || s.name.size() >= nameBytes)
            return {};

        char name[nameBytes] = {};
        std::memcpy (name, s.name.data(), s.name.size());
        out.raw (name, sizeof name);

        // Read takes these nine integers back in this order; frames() is the length of levels and
        // frequencies and the multiplier for cepstra and aperiodicity.
        for (const auto value : { s.initial, (int) s.voicedInitial, s.length, s.vowelStart, s.mainVowelStart, s.codaStart, s.decayStart, s.frames(), (int) s.consonant.size() })
            out.number ((std::int32_t) value);

        out.number (s.level);
        out.number (s.sustainLevel);
        out.floats (s.consonant);
        out.floats (s.cepstra);
        out.floats (s.aperiodicity);
        out.floats (s.levels);
        out.floats (s.frequencies);
    }

    return out.bytes;
}

std::vector<RecordedSyllable> VoiceFile::read (const char* bytes, size_t size, double& sampleRate, std::string& error)
{
    Reader in { bytes, bytes + size };
    char header[sizeof magic] = {};

    // The magic is compared before the version is read, so short or foreign bytes stop at the
    // first check.
    if (! in.take (header, sizeof header) || std::memcmp (header, magic, sizeof magic) != 0 || in.integer() != version)
    {
        error = "not a voice file of this version";
        return {};
    }

    sampleRate = in.integer();
    const auto hop = in.integer(), cepstrumSize = in.integer(), bands = in.integer(), count = in.integer();

    // A different cepstrum size or band count would make the per-frame array lengths below wrong,
    // so such a file is rejected whole.
    if (in.failed || sampleRate <= 0 || hop <= 0 || cepstrumSize != MelCepstrum::size || bands != RecordedSyllable::bands || count < 0)
    {
        error = "the voice file was made for another renderer";
        return {};
    }

    std::vector<RecordedSyllable> syllables;

    for (int i = 0; i < count && ! in.failed; ++i)
    {
        RecordedSyllable s;
        char name[nameBytes] = {};
        in.take (name, sizeof name);
        // Terminates the name even when damaged bytes fill all 16.
        name[nameBytes - 1] = 0;
        s.name = name;
        s.hop = hop;
        s.initial = in.integer();
        s.voicedInitial = in.integer() != 0;
        s.length = in.integer();
        s.vowelStart = in.integer();
        s.mainVowelStart = in.integer();
        s.codaStart = in.integer();
        s.decayStart = in.integer();
        const auto frames = in.integer(), consonant = in.integer();
        s.level = in.real();
        s.sustainLevel = in.real();
        s.consonant = in.floats (consonant);
        // Multiplied in 64 bits so a large frame count cannot overflow before the size check in
        // floats.
        s.cepstra = in.floats ((std::int64_t) frames * cepstrumSize);
        s.aperiodicity = in.floats ((std::int64_t) frames * bands);
        s.levels = in.floats (frames);
        s.frequencies = in.floats (frames);

        // Checked after the arrays are consumed, so the position stays in step with the next
        // syllable.
        if (frames <= 0 || s.length <= 0 || s.vowelStart < 0 || s.vowelStart > s.length)
            in.failed = true;

        syllables.push_back (std::move (s));
    }

    // A syllable pushed after a failure is dropped here together with all the others.
    if (in.failed)
    {
        error = "the voice file is cut short or damaged";
        return {};
    }

    return syllables;
}
