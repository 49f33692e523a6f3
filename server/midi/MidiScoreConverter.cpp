#include "MidiScoreConverter.h"

#include "LyricText.h"
#include "MidiFileReader.h"
#include "score/LyricRules.h"
#include "score/Pinyin.h"
#include "score/SaturatingInt.h"
#include "score/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace
{
constexpr int drumChannel = 9;
constexpr int smpteTicksPerBeat = 480;
constexpr double maxTempo = 1000.0;

struct RawNote
{
    std::int64_t start, end;
    int pitch;
    int velocity = 100;
};

// A candidate melody: the notes of one channel of one track.
struct Part
{
    size_t track = 0;
    int channel = 0;
    std::vector<RawNote> notes;
    std::vector<controlChange> controls;
    // Pitch bends in cents, under the bend range the part sets (2 semitones unless set).
    std::vector<std::pair<std::int64_t, double>> bends;
    int program = 0; // the first program change, General MIDI's piano without one
    // Its melody (chords to their top notes) and the words its own lyrics give it.
    std::vector<RawNote> melody;
    std::vector<juce::String> words;
    std::vector<juce::String> readings; // marked in the lyrics, numbered pinyin
    int sung = 0; // notes with a lyric of their own
};

// Pairs note-ons with note-offs per channel and pitch, first in first out. A note-on
// without its note-off ends at the next note-on of that pitch or at the track's end.
struct Scaling
{
    bool smpte = false;
    double scoreTicksPerFileTick = 1.0;
};

std::int64_t scale (std::int64_t tick, const Scaling& s)
{
    return s.smpte ? (std::int64_t) std::llround ((double) tick * s.scoreTicksPerFileTick) : tick;
}

void collectNotes (const MidiFileTrack& track, int onlyChannel, Part& part, const Scaling& scaling)
{
    std::map<int, std::vector<std::pair<std::int64_t, int>>> open; // channel * 128 + pitch -> starts, velocities
    auto programSet = false;
    // The registered parameter chosen (101, 100) and the bend range it set, in semitones.
    int parameter[2] { 127, 127 };
    double bendRange = 2.0;

    auto close = [&] (int key, std::int64_t at, bool all) {
        auto& starts = open[key];

        while (! starts.empty())
        {
            part.notes.push_back ({ scale (starts.front().first, scaling), scale (at, scaling), key % 128, starts.front().second });
            starts.erase (starts.begin());

            if (! all)
                break;
        }
    };

    for (const auto& e : track.events)
    {
        if (e.kind != MidiFileEvent::Kind::channel || (onlyChannel >= 0 && e.channel() != onlyChannel))
            continue;

        const auto key = e.channel() * 128 + e.data1;

        if (e.type() == 0xc0 && ! programSet)
        {
            part.program = e.data1 & 0x7f;
            programSet = true;
        }
        else if (e.type() == 0x90 && e.data2 > 0)
        {
            close (key, e.tick, true);
            open[key].push_back ({ e.tick, e.data2 });
        }
        else if (e.type() == 0x80 || (e.type() == 0x90 && e.data2 == 0))
            close (key, e.tick, false);
        else if (e.type() == 0xb0)
        {
            part.controls.push_back ({ SaturatingInt::fromInt64 (scale (e.tick, scaling)), e.data1, e.data2 });

            if (e.data1 == 101 || e.data1 == 100)
                parameter[e.data1 == 101 ? 0 : 1] = e.data2;
            else if (e.data1 == 6 && parameter[0] == 0 && parameter[1] == 0)
                bendRange = e.data2;
            else if (e.data1 == 38 && parameter[0] == 0 && parameter[1] == 0)
                bendRange = std::floor (bendRange) + e.data2 / 100.0;
        }
        else if (e.type() == 0xe0)
        {
            const auto bend = (e.data1 | (e.data2 << 7)) - 8192;
            part.bends.push_back ({ scale (e.tick, scaling), bend / 8192.0 * bendRange * 100.0 });
        }
    }

    for (auto& [key, starts] : open)
        if (! starts.empty())
            close (key, track.endTick, true);
}

// Controller steps as a curve: a point at each, and where a value held for more than a
// beat's quarter, a point just before the next so the step stays a step.
juce::Array<curvePoint> curveOf (const std::vector<std::pair<std::int64_t, double>>& steps, double low, double high, int ticksPerBeat)
{
    juce::Array<curvePoint> points;

    for (const auto& [tick, value] : steps)
    {
        const auto at = SaturatingInt::fromInt64 (tick);
        const auto clamped = juce::jlimit (low, high, value);

        if (! points.isEmpty() && at - points.getLast().tick > ticksPerBeat / 4 && points.getLast().value != clamped)
            points.add ({ at - 1, points.getLast().value });

        if (! points.isEmpty() && points.getLast().tick == at)
            points.getReference (points.size() - 1).value = clamped;
        else
            points.add ({ at, clamped });
    }

    return points;
}

// Highest pitch of a chord, and an earlier note ends where a later one begins.
std::vector<RawNote> monophonic (std::vector<RawNote> notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const RawNote& a, const RawNote& b) {
        return a.start != b.start ? a.start < b.start : a.pitch > b.pitch;
    });

    std::vector<RawNote> melody;

    for (const auto& note : notes)
    {
        if (! melody.empty() && melody.back().start == note.start)
            continue;

        if (! melody.empty() && melody.back().end > note.start)
            melody.back().end = note.start;

        melody.push_back (note);
    }

    melody.erase (std::remove_if (melody.begin(), melody.end(), [] (const RawNote& n) { return n.end <= n.start; }), melody.end());
    return melody;
}

struct Lyric
{
    std::int64_t tick;
    std::string bytes;
    size_t track;
    juce::StringArray characters;
    juce::StringArray readings; // one for each of `characters`
};

// Lyric events of every track; in a karaoke file without them, its text events (less the
// "@" header lines). Events at one tick of one track are joined before decoding, as a
// character may be split over two of them.
std::vector<Lyric> collectLyrics (const MidiFileData& file, const Scaling& scaling)
{
    auto gather = [&] (int metaType) {
        std::vector<Lyric> lyrics;

        for (size_t t = 0; t < file.tracks.size(); ++t)
        {
            const auto firstOfTrack = lyrics.size();

            for (const auto& e : file.tracks[t].events)
            {
                if (e.kind != MidiFileEvent::Kind::meta || e.status != metaType || (metaType == 0x01 && ! e.data.empty() && e.data[0] == '@'))
                    continue;

                const auto tick = scale (e.tick, scaling);

                if (lyrics.size() > firstOfTrack && lyrics.back().tick == tick)
                    lyrics.back().bytes += e.data;
                else
                    lyrics.push_back ({ tick, e.data, t, {}, {} });
            }
        }

        return lyrics;
    };

    auto lyrics = gather (0x05);

    if (lyrics.empty())
        lyrics = gather (0x01);

    std::vector<std::string> texts;

    for (const auto& lyric : lyrics)
        texts.push_back (lyric.bytes);

    const auto* encoding = LyricText::encodingOf (texts);

    for (auto& lyric : lyrics)
    {
        auto text = LyricText::decode (lyric.bytes, encoding);

        // A lyric of "-" alone holds the syllable before over its note; a hyphen beside a
        // word only joins syllables, as in other languages' lyrics.
        if (const auto bare = text.trim(); bare.isNotEmpty() && ! bare.containsOnly (juce::String::fromUTF8 ("-－")))
            text = text.removeCharacters (juce::String::fromUTF8 ("-－"));

        lyric.characters = splitLyrics (text);
        lyric.readings = lyricReadings (text);

        // Numbered pinyin alone, as other singing editors write lyrics: sung by its reading.
        if (lyric.characters.isEmpty() && juce::CharacterFunctions::isDigit (text.trim().getLastCharacter()))
            if (const auto reading = Pinyin::toNumbered (text); reading.isNotEmpty())
            {
                lyric.characters.add ({});
                lyric.readings.add (reading);
            }
    }

    return lyrics;
}

// Gives the part's melody the words of `lyrics`: each lyric to the note that starts nearest
// it within `reach` ticks (either side) and has no lyric yet; a lyric of several sung
// characters gives the next ones to the following notes that have none of their own, up
// to the next lyric's note.
void attach (Part& part, const std::vector<const Lyric*>& lyrics, std::int64_t reach)
{
    const auto& notes = part.melody;
    const auto count = (std::int64_t) notes.size();
    part.words.assign (notes.size(), {});
    part.readings.assign (notes.size(), {});
    std::vector<const Lyric*> owner (notes.size(), nullptr);

    // The nearest note without a lyric on either side of a tick, found through links that
    // skip the notes already taken (each link points to a free note, or past the end), so
    // a file with a lyric and a note on every tick is a pass, not a search per lyric.
    std::vector<std::int64_t> nextFree ((size_t) count + 1), previousFree ((size_t) count + 1);

    for (std::int64_t i = 0; i <= count; ++i)
    {
        nextFree[(size_t) i] = i; // i == count: none after
        previousFree[(size_t) i] = i; // index i stands for note i - 1; 0: none before
    }

    const auto find = [] (std::vector<std::int64_t>& links, std::int64_t i) {
        auto root = i;

        while (links[(size_t) root] != root)
            root = links[(size_t) root];

        while (links[(size_t) i] != root)
            i = std::exchange (links[(size_t) i], root);

        return root;
    };

    for (const auto* lyric : lyrics)
    {
        const auto from = (std::int64_t) (std::lower_bound (notes.begin(), notes.end(), lyric->tick, [] (const RawNote& n, std::int64_t t) { return n.start < t; }) - notes.begin());
        const auto after = find (nextFree, from);
        const auto before = find (previousFree, from) - 1;
        const auto distance = [&] (std::int64_t n) { return n < 0 || n >= count ? reach + 1 : std::abs (notes[(size_t) n].start - lyric->tick); };
        // The earlier note when both are as near, as a scan in time order finds first.
        const auto best = distance (before) <= distance (after) ? before : after;

        if (distance (best) > reach)
            continue;

        owner[(size_t) best] = lyric;
        nextFree[(size_t) best] = best + 1;
        previousFree[(size_t) best + 1] = best;
    }

    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (owner[i] == nullptr)
            continue;

        // A lyric without a sung character (another language's) still marks the melody.
        ++part.sung;
        const auto& characters = owner[i]->characters;
        part.words[i] = characters[0];
        part.readings[i] = owner[i]->readings[0];

        for (int c = 1; c < characters.size() && i + (size_t) c < notes.size() && owner[i + (size_t) c] == nullptr; ++c)
        {
            part.words[i + (size_t) c] = characters[c];
            part.readings[i + (size_t) c] = owner[i]->readings[c];
        }
    }
}

void readMaps (const MidiFileData& file, const Scaling& scaling, vocalMetadata& metadata)
{
    std::vector<std::pair<std::int64_t, tempoChange>> tempos;
    std::vector<std::pair<std::int64_t, timeSignatureChange>> meters;

    for (const auto& track : file.tracks)
        for (const auto& e : track.events)
        {
            if (e.kind != MidiFileEvent::Kind::meta)
                continue;

            const auto* d = reinterpret_cast<const std::uint8_t*> (e.data.data());
            const auto at = SaturatingInt::fromInt64 (scale (e.tick, scaling));

            // A tempo needs 3 bytes and a meter 4; other lengths are not trusted. SMPTE
            // time is absolute, so its tempo events do not apply.
            if (e.status == 0x51 && e.data.size() == 3 && ! scaling.smpte)
            {
                const auto microseconds = (d[0] << 16) | (d[1] << 8) | d[2];

                if (const auto bpm = microseconds > 0 ? 60000000.0 / microseconds : 0.0; bpm > 0.0 && bpm <= maxTempo)
                    tempos.push_back ({ e.tick, { at, bpm } });
            }
            else if (e.status == 0x58 && e.data.size() == 4 && d[0] > 0 && d[1] <= 6)
                meters.push_back ({ e.tick, { at, d[0], 1 << d[1] } });
        }

    std::stable_sort (tempos.begin(), tempos.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort (meters.begin(), meters.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    if (scaling.smpte)
        metadata.tempoChanges.add ({ 0, TempoMap::defaultTempo });

    for (const auto& [tick, change] : tempos)
        metadata.tempoChanges.add (change);

    for (const auto& [tick, change] : meters)
        metadata.timeSignatureChanges.add (change);
}
} // namespace

MidiScoreConverter::Outcome MidiScoreConverter::convert (const void* bytes, std::size_t size, midiConverterResult& score)
{
    MidiFileData file;

    // A header without a single track is no song that can be read.
    if (! MidiFileReader::read (bytes, size, file) || file.tracks.empty())
        return Outcome::notMidi;

    Scaling scaling;
    auto& metadata = score.metadata;

    if (file.ticksPerQuarter > 0)
        metadata.ticksPerBeat = file.ticksPerQuarter;
    else
    {
        // SMPTE time: 480 ticks per beat at 120 bpm, two beats a second.
        const auto framesPerSecond = file.smpteFramesPerSecond == 29 ? 29.97 : (double) file.smpteFramesPerSecond;
        scaling.smpte = true;
        scaling.scoreTicksPerFileTick = smpteTicksPerBeat * 2.0 / (framesPerSecond * file.smpteTicksPerFrame);
        metadata.ticksPerBeat = smpteTicksPerBeat;
    }

    readMaps (file, scaling, metadata);

    // The candidate parts: every channel of every track.
    std::vector<Part> parts;
    std::vector<juce::String> trackNames (file.tracks.size());

    for (size_t t = 0; t < file.tracks.size(); ++t)
        for (const auto& e : file.tracks[t].events)
            if (e.kind == MidiFileEvent::Kind::meta && e.status == 0x03 && trackNames[t].isEmpty())
                trackNames[t] = juce::String::fromUTF8 (e.data.data(), (int) e.data.size()).trim();

    for (size_t t = 0; t < file.tracks.size(); ++t)
        for (int channel = 0; channel < 16; ++channel)
        {
            Part part;
            part.track = t;
            part.channel = channel;
            collectNotes (file.tracks[t], channel, part, scaling);

            if (! part.notes.empty())
                parts.push_back (std::move (part));
        }

    // Lyrics belong to the notes of their own track; those of a track without notes (the
    // words track of many karaoke files) may belong to any. They reach the notes within a
    // 32nd note of them.
    const auto lyrics = collectLyrics (file, scaling);
    std::vector<bool> hasNotes (file.tracks.size(), false);

    // Drums are never sung: a track of words and drums is a words track still.
    for (const auto& part : parts)
        if (part.channel != drumChannel)
            hasNotes[part.track] = true;

    const auto reach = std::max ((std::int64_t) 1, (std::int64_t) metadata.ticksPerBeat / 8);

    for (auto& part : parts)
    {
        part.melody = monophonic (part.notes);
        std::vector<const Lyric*> own;

        for (const auto& lyric : lyrics)
            if (lyric.track == part.track || ! hasNotes[lyric.track])
                own.push_back (&lyric);

        attach (part, own, reach);
    }

    // The melody is the part whose own notes sing the most lyrics (more of its notes sung
    // breaks a tie); without lyrics anywhere, the busiest part. Drums are never sung.
    const auto chosen = std::max_element (parts.begin(), parts.end(), [] (const Part& a, const Part& b) {
        if ((a.channel == drumChannel) != (b.channel == drumChannel))
            return a.channel == drumChannel;

        if (a.sung != b.sung)
            return a.sung < b.sung;

        if (a.sung > 0 && (std::int64_t) a.sung * (std::int64_t) b.melody.size() != (std::int64_t) b.sung * (std::int64_t) a.melody.size())
            return (std::int64_t) a.sung * (std::int64_t) b.melody.size() < (std::int64_t) b.sung * (std::int64_t) a.melody.size();

        return a.notes.size() < b.notes.size();
    });

    if (chosen == parts.end() || chosen->melody.empty() || chosen->channel == drumChannel)
        return Outcome::noNotes;

    vocalInstrument melody;
    std::int64_t lastEnd = 0;

    for (size_t i = 0; i < chosen->melody.size(); ++i)
    {
        const auto& note = chosen->melody[i];

        // SMPTE scaling can carry late notes past the int range, where they would collapse.
        const auto start = SaturatingInt::fromInt64 (note.start), end = SaturatingInt::fromInt64 (note.end);

        if (start >= end)
            continue;

        vocalNote sung { start, end, chosen->words[i], note.pitch };
        sung.reading = chosen->readings[i];
        melody.notes.add (sung);
        lastEnd = std::max (lastEnd, (std::int64_t) end);
    }

    if (melody.notes.isEmpty())
        return Outcome::noNotes;

    // Expression becomes the loudness curve, bends the pitch curve; the other controllers
    // stay with the part.
    std::vector<std::pair<std::int64_t, double>> loudness;

    for (const auto& control : chosen->controls)
    {
        if (control.number == 11)
            loudness.push_back ({ control.time, control.value > 0 ? 40.0 * std::log10 (control.value / 127.0) : -24.0 });
        else
            melody.controlChanges.add (control);
    }

    score.curves.pitch = curveOf (chosen->bends, -1200.0, 1200.0, metadata.ticksPerBeat);
    score.curves.loudness = curveOf (loudness, -24.0, 12.0, metadata.ticksPerBeat);

    // Every other part is played with the vocal as it was written.
    for (const auto& part : parts)
    {
        if (&part == &*chosen)
            continue;

        accompanimentPart played;
        played.program = part.program;
        played.channel = part.channel + 1;
        played.name = trackNames[part.track];

        for (const auto& note : part.notes)
        {
            const auto start = SaturatingInt::fromInt64 (note.start), end = SaturatingInt::fromInt64 (note.end);

            if (start < end)
            {
                played.notes.add ({ start, end, note.pitch, note.velocity });
                lastEnd = std::max (lastEnd, (std::int64_t) end);
            }
        }

        if (! played.notes.isEmpty())
            score.accompaniment.add (played);
    }

    metadata.numberOfBars = barsReaching (metadata.ticksPerBeat, metadata.timeSignatureChanges, lastEnd);
    score.instruments.add (melody);
    return Outcome::converted;
}
